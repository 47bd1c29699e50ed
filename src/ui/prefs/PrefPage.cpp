#include "ui/prefs/PrefPage.h"

#include "model/Settings.h"
#include "ui/support/Captions.h"
#include "ui/support/FormRows.h"
#include "ui/support/Text.h"
#include "ui/prefs/PreferencePages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orlinda {

TPrefPage::TPrefPage(int pageId, const TPrefContext& context, QWidget* parent)
    : QWidget(parent), context_(context), pageId_(pageId)
{
    const TPreferencePageInfo* info = FindPreferencePage(pageId);
    const QString caption = info ? info->caption : QString();
    setWindowTitle(caption);
    setAccessibleName(caption);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 12, 16, 12);
}

void TPrefPage::Fill()
{
    const bool was = filling_;
    filling_ = true;
    DoFill();
    filling_ = was;
}

void TPrefPage::showEvent(QShowEvent* event)
{
    if (fillOnShow_)
        Fill();
    QWidget::showEvent(event);
}

QString TPrefPage::PrivacyNote()
{
    return QStringLiteral("* Программа никогда НЕ будет отсылать эти данные, равно как и любые другие личные данные, "
                          "кому бы то ни было, включая разработчиков");
}

QLabel* TPrefPage::AddHeading(const QString& caption)
{
    auto* l = new QLabel(caption, this);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    column_->addWidget(l);
    return l;
}

QLabel* TPrefPage::AddText(const QString& caption)
{
    auto* l = new QLabel(caption, this);
    l->setWordWrap(true);
    column_->addWidget(l);
    return l;
}

QLineEdit* TPrefPage::AddField(QGridLayout* grid, int row, const QString& caption, const char* objectName,
                               int maxLength, bool password)
{
    return AddLineRow(grid, row, caption, QString::fromLatin1(objectName), maxLength, this, password);
}

TPrefPage::TServerFields TPrefPage::AddServerFields(const char* server, const std::array<QString, 4>& captions)
{
    auto* grid = new QGridLayout;
    const auto line = [&](int row, const char* what, int maxLength, bool password = false) {
        const QString name = QStringLiteral("ed") + QLatin1String(server) + QLatin1String(what);
        return AddLineRow(grid, row, captions[static_cast<size_t>(row)], name, maxLength, this, password);
    };
    TServerFields fields{grid, line(0, "Host", 256), line(1, "Port", 5), line(2, "User", 64), line(3, "Pass", 64, true)};
    grid->setColumnStretch(1, 1);
    column_->addLayout(grid);
    return fields;
}

QCheckBox* TPrefPage::AddCheck(const QString& caption, const char* objectName)
{
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(QString::fromLatin1(objectName));
    column_->addWidget(c);
    return c;
}

std::pair<QRadioButton*, QRadioButton*> TPrefPage::AddChoice(const QString& first, const char* firstName,
                                                             const QString& second, const char* secondName)
{
    auto* a = new QRadioButton(first, this);
    a->setObjectName(QString::fromLatin1(firstName));
    auto* b = new QRadioButton(second, this);
    b->setObjectName(QString::fromLatin1(secondName));
    auto* group = new QButtonGroup(this);
    group->addButton(a);
    group->addButton(b);
    a->setChecked(true);
    column_->addWidget(a);
    column_->addWidget(b);
    return {a, b};
}

void TPrefPage::StoreOnToggle(QAbstractButton* box, const char* settingsKey)
{
    connect(box, &QAbstractButton::toggled, this, [this, settingsKey](bool on) {
        if (Filling())
            return;
        Settings().SetBool(settingsKey, on);
        SaveSettings();
    });
}

} // namespace orlinda
