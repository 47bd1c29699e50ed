#include "ui/shell/SchemeSkin.h"

#include <utility>

namespace orlinda {

namespace {

using TColourTable = std::pair<const char*, const char*>;

// Flat colours (a button's two ends alike): text on every ground at least 7:1.
constexpr TColourTable kLight[] = {
    {"Form", "#efeff1"},       {"FormText", "#1d1d20"},   {"Window", "#ffffff"},      {"WindowText", "#1d1d20"},
    {"ListText", "#1d1d20"},   {"Accent", "#1f5fbf"},     {"Selection", "#2f6fd0"},   {"SelectionText", "#ffffff"},
    {"Button", "#f8f8fa"},     {"ButtonEnd", "#f8f8fa"},  {"ButtonText", "#1d1d20"},  {"Header", "#f4f4f6"},
    {"HeaderEnd", "#f4f4f6"},  {"Frame", "#b9b9c0"},      {"ToolTip", "#ffffff"},     {"ToolTipText", "#1d1d20"},
    {"BaseColor", "#5a8ad2"},  {"HighlightFont", "#1f5fbf"}, {"Warning", "#b00020"},
};

constexpr TColourTable kDark[] = {
    {"Form", "#2b2b2f"},       {"FormText", "#e8e8ec"},   {"Window", "#232326"},      {"WindowText", "#e8e8ec"},
    {"ListText", "#e8e8ec"},   {"Accent", "#8ab8ff"},     {"Selection", "#3a66a8"},   {"SelectionText", "#ffffff"},
    {"Button", "#3a3a3f"},     {"ButtonEnd", "#3a3a3f"},  {"ButtonText", "#e8e8ec"},  {"Header", "#333337"},
    {"HeaderEnd", "#333337"},  {"Frame", "#5e5e66"},      {"ToolTip", "#3a3a3f"},     {"ToolTipText", "#e8e8ec"},
    {"BaseColor", "#2b2b2f"},  {"HighlightFont", "#8ab8ff"}, {"Warning", "#ff8a80"},
};

} // namespace

TSkin SchemeSkin(bool dark)
{
    TSkin skin;
    skin.name = QString::fromLatin1(kSystemSkin);
    skin.internal = true;
    auto fill = [&skin](const auto& table) {
        for (const auto& [key, value] : table)
            skin.colours.insert(QString::fromLatin1(key), QColor(QString::fromLatin1(value)));
    };
    if (dark)
        fill(kDark);
    else
        fill(kLight);
    return skin;
}

} // namespace orlinda
