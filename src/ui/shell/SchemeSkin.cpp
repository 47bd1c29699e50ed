#include "ui/shell/SchemeSkin.h"

namespace orlinda {

namespace {

struct TSchemeColour {
    const char* key;
    const char* light;
    const char* dark;
};

// Flat colours (a button's two ends alike); text on every ground at least 7:1.
constexpr TSchemeColour kColours[] = {
    {"Form", "#efeff1", "#2b2b2f"},          {"FormText", "#1d1d20", "#e8e8ec"},
    {"Window", "#ffffff", "#232326"},        {"WindowText", "#1d1d20", "#e8e8ec"},
    {"ListText", "#1d1d20", "#e8e8ec"},      {"Accent", "#1f5fbf", "#8ab8ff"},
    {"Selection", "#2f6fd0", "#3a66a8"},     {"SelectionText", "#ffffff", "#ffffff"},
    {"Button", "#f8f8fa", "#3a3a3f"},        {"ButtonEnd", "#f8f8fa", "#3a3a3f"},
    {"ButtonText", "#1d1d20", "#e8e8ec"},    {"Header", "#f4f4f6", "#333337"},
    {"HeaderEnd", "#f4f4f6", "#333337"},     {"Frame", "#b9b9c0", "#5e5e66"},
    {"ToolTip", "#ffffff", "#3a3a3f"},       {"ToolTipText", "#1d1d20", "#e8e8ec"},
    {"BaseColor", "#5a8ad2", "#2b2b2f"},     {"HighlightFont", "#1f5fbf", "#8ab8ff"},
    {"Warning", "#b00020", "#ff8a80"},
};

} // namespace

TSkin SchemeSkin(bool dark)
{
    TSkin skin;
    skin.name = QString::fromLatin1(kSystemSkin);
    skin.internal = true;
    for (const TSchemeColour& c : kColours)
        skin.colours.insert(QString::fromLatin1(c.key), QColor(QString::fromLatin1(dark ? c.dark : c.light)));
    return skin;
}

} // namespace orlinda
