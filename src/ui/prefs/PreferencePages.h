#pragma once
// The table of preference pages the "Настройки программы" section is built from: each
// page's number (TPreferencePage), its button caption and picture, its caption, and the
// function that makes it.
#include "ui/main/MainWindowHooks.h"
#include "ui/prefs/PrefPage.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace orlinda {

struct TPreferencePageInfo {
    int id;              // TPreferencePage
    QString button;      // the section's button
    QString caption;     // the page's own caption
    int image;           // img:: index in the main image list
    std::function<TPrefPage*(QWidget* parent, const TPrefContext& context)> factory;
};

// In the order of the section's buttons.
const std::vector<TPreferencePageInfo>& PreferencePageTable();
const TPreferencePageInfo* FindPreferencePage(int id);

// Makes the page of that number (null for an unknown one).
TPrefPage* MakePreferencePage(int id, QWidget* parent, const TPrefContext& context);

// Refills the skin list of the general page after the skins changed, keeping the skin
// in use chosen.
void ReloadSkinLists();

} // namespace orlinda
