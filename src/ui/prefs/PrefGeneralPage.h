#pragma once
// "Общие настройки": the internet connection (direct or through a proxy), the skin and the
// system look's light or dark scheme, where notices show, the start and close behaviour, and
// name days for everybody. Filled once, when it is made.
#include "ui/prefs/PrefPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace orlinda {

class TPrefGeneralPage : public TPrefPage {
    Q_OBJECT
public:
    TPrefGeneralPage(const TPrefContext& context, QWidget* parent);
    ~TPrefGeneralPage() override;

    // Refills the skin list, keeping the skin in use chosen.
    void ReloadSkinList();
    // The same for every general page there is.
    static void ReloadAllSkinLists();

protected:
    void DoFill() override;

private:
    void ConnectionChosen();
    void ProxyEdited();
    void SkinChosen(int index);
    void SchemeChosen(int index);
    // The scheme is the system look's: it has no say over the other skins.
    void EnableScheme();

    QRadioButton* direct_ = nullptr;
    QRadioButton* proxy_ = nullptr;
    TServerFields server_{};
    QComboBox* skin_ = nullptr;
    QComboBox* scheme_ = nullptr;
    QComboBox* notices_ = nullptr;
    QCheckBox* closeToTray_ = nullptr;
    QCheckBox* autostart_ = nullptr;
    QCheckBox* minimize_ = nullptr;
    QCheckBox* nameDaysForAll_ = nullptr;
};

} // namespace orlinda
