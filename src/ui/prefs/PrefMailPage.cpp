#include "ui/prefs/PrefMailPage.h"

#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/main/MainWindowHooks.h"
#include "ui/support/Captions.h"
#include "ui/support/Text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>

namespace orlinda {

namespace {

namespace text {
const QString Server = QStringLiteral("Почтовый сервер:");
const QString ServerHint = QStringLiteral(
    "Выберите в выпадающем списке, какой почтовый сервер Вы хотите использовать для отправки поздравлений");
const QString Manual = QStringLiteral("Другой (выбор всех параметров вручную)");
const QString Host = QStringLiteral("Сервер:");
const QString Port = QStringLiteral("Порт:");
const QString User = QStringLiteral("Пользователь:");
const QString Password = QStringLiteral("Пароль:");
const QString Extra = QStringLiteral("Дополнительные параметры:");
const QString Security = QStringLiteral("Защита соединения:");
const QString SecurityChoices[] = {QStringLiteral("Авто"), QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS"),
                                   QStringLiteral("Нет")};
const QString SecurityHint = QStringLiteral(
    "«Авто» — шифровать соединение, если сервер это умеет; «STARTTLS» — всегда шифровать после подключения; "
    "«SSL/TLS» — шифровать с первого байта (обычно порт 465); «Нет» — без шифрования. Пароль по "
    "незашифрованному соединению отправляется только при выборе «Нет».");
const QString Trust = QStringLiteral("Доверенный сертификат (SHA-256):");
const QString TrustHint = QStringLiteral(
    "Отпечаток сертификата почтового сервера, которому Вы доверяете, хотя он не подписан известным центром "
    "(например, сервер Вашей организации). Другой сертификат, в том числе изменившийся, будет отклонён.");
const QString Refused = QStringLiteral("Сервер предъявил сертификат, которому нет доверия:\n%1");
const QString TrustIt = QStringLiteral("Доверять этому сертификату");
const QString SenderName = QStringLiteral("Ваше имя в письме:");
const QString SenderNameHint = QStringLiteral("Так получатель увидит, от кого пришло поздравление, "
                                              "например: Анна Петрова.");
const QString Sender = QStringLiteral("Обратный E-Mail:");
const QString SenderHint = QStringLiteral("Укажите в этом поле Ваш E-Mail адрес, чтобы поздравляемый человек мог "
                                          "ответить на Ваше письмо.");
} // namespace text

} // namespace

TPrefMailPage::TPrefMailPage(const TPrefContext& context, QWidget* parent) : TPrefPage(PrefMail, context, parent)
{
    setObjectName(QStringLiteral("tsMail"));
    QLabel* caption = AddHeading(text::Server);
    preset_ = new QComboBox(this);
    preset_->setObjectName(QStringLiteral("cbSmtpProfile"));
    NameBy(caption, preset_);
    preset_->setAccessibleDescription(text::ServerHint);
    Column()->addWidget(preset_);
    AddText(text::ServerHint);
    server_ = AddServerFields("Smtp", {text::Host, text::Port, text::User, text::Password});
    AddHeading(text::Extra);
    // One choice of the connection's protection; "SSL/TLS" is what the older "secure
    // connection" setting stored as on, so both keys are written.
    auto* securityGrid = new QGridLayout;
    securityLabel_ = new QLabel(text::Security, this);
    QLabel* securityLabel = securityLabel_;
    security_ = new QComboBox(this);
    security_->setObjectName(QStringLiteral("cbSmtpSecurity"));
    for (const QString& choice : text::SecurityChoices)
        security_->addItem(choice);
    securityLabel->setBuddy(security_);
    security_->setAccessibleName(text::Security);
    security_->setAccessibleDescription(text::SecurityHint);
    security_->setToolTip(text::SecurityHint);
    securityGrid->addWidget(securityLabel, 0, 0);
    securityGrid->addWidget(security_, 0, 1);
    trust_ = AddField(securityGrid, 1, text::Trust, "edSmtpTrust", 128);
    trust_->setAccessibleDescription(text::TrustHint);
    trust_->setToolTip(text::TrustHint);
    securityGrid->setColumnStretch(1, 1);
    Column()->addLayout(securityGrid);
    refused_ = AddText({});
    refused_->setObjectName(QStringLiteral("lblSmtpRefused"));
    trustIt_ = new QPushButton(text::TrustIt, this);
    trustIt_->setObjectName(QStringLiteral("btnSmtpTrust"));
    trustIt_->setAccessibleName(text::TrustIt);
    Column()->addWidget(trustIt_, 0, Qt::AlignLeft);
    Column()->addSpacing(8);
    auto* senderGrid = new QGridLayout;
    senderName_ = AddField(senderGrid, 0, text::SenderName, "edSenderName", 128);
    senderName_->setAccessibleDescription(text::SenderNameHint);
    senderName_->setToolTip(text::SenderNameHint);
    sender_ = AddField(senderGrid, 1, text::Sender, "edSender", 256);
    senderGrid->setColumnStretch(1, 1);
    Column()->addLayout(senderGrid);
    sender_->setAccessibleDescription(text::SenderHint);
    AddText(text::SenderHint);
    Column()->addSpacing(8);
    AddText(PrivacyNote());
    Column()->addStretch(1);
    SetFillOnShow(true);

    // The three blocks of boxes line up: their captions take one width.
    int captionWidth = 0;
    for (QGridLayout* grid : {server_.grid, securityGrid, senderGrid})
        for (int row = 0; row < grid->rowCount(); ++row)
            if (QLayoutItem* item = grid->itemAtPosition(row, 0); item && item->widget())
                captionWidth = std::max(captionWidth, item->widget()->sizeHint().width());
    for (QGridLayout* grid : {server_.grid, securityGrid, senderGrid})
        grid->setColumnMinimumWidth(0, captionWidth);
    // A port has at most five digits: its box is as wide as that, not as the page.
    QStyleOptionFrame frame;
    frame.initFrom(server_.port);
    const QSize digits(server_.port->fontMetrics().horizontalAdvance(QStringLiteral("000000")),
                       server_.port->fontMetrics().height());
    server_.port->setFixedWidth(
        server_.port->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, digits, server_.port).width());
    server_.grid->setAlignment(server_.port, Qt::AlignLeft);

    connect(preset_, &QComboBox::activated, this, [this](int i) { PresetChosen(i); });
    for (QLineEdit* e : {server_.host, server_.port, server_.user, server_.password})
        connect(e, &QLineEdit::textChanged, this, [this] { ServerEdited(); });
    connect(security_, &QComboBox::activated, this, [this](int i) {
        if (Filling() || i < 0 || i >= 4)
            return;
        Settings().SetValue(SettingsKey::SMTPSecurity, kSmtpSecurityValues[i]);
        Settings().SetBool(SettingsKey::SMTPSSL, i == 2);
        SaveSettings();
    });
    connect(trust_, &QLineEdit::textChanged, this, [this] {
        if (Filling())
            return;
        Settings().SetValue(SettingsKey::SMTPTrust, trust_->text().trimmed().toStdString());
        SaveSettings();
        ShowRefused();
    });
    connect(trustIt_, &QPushButton::clicked, this, [this] {
        // Exactly the certificate the server showed last: from now on it is accepted.
        trust_->setText(QString::fromStdString(Settings().GetValue(SettingsKey::SMTPRefusedCert)));
    });
    for (auto [box, key] : {std::pair{senderName_, SettingsKey::SMTPSenderName}, std::pair{sender_, SettingsKey::Sender}})
        connect(box, &QLineEdit::textChanged, this, [this, box = box, key = key] {
            if (Filling())
                return;
            Settings().SetValue(key, ToCp1251(box->text()));
            SaveSettings();
        });
}

void TPrefMailPage::DoFill()
{
    presets_.Load(AppPaths().SmtpFile);
    ApplyPreset(Settings().GetValue(SettingsKey::SMTPProf));
}

void TPrefMailPage::Show(QLineEdit* box, QLabel* caption, const std::string& value, bool fixed)
{
    box->setText(FromCp1251(value));
    box->setEnabled(!fixed);
    if (caption)
        caption->setEnabled(!fixed);
}

void TPrefMailPage::ApplyPreset(const std::string& name)
{
    // The boxes are set, not edited: the handlers stay quiet.
    const QSignalBlocker b1(server_.host), b2(server_.port), b3(server_.user), b4(server_.password),
        b6(sender_), b7(preset_), b10(senderName_);
    TOptionsList& s = Settings();
    const TSmtpFields f = presets_.Apply(name, s);
    preset_->clear();
    for (const std::string& preset : presets_.Names())
        preset_->addItem(FromCp1251(preset));
    preset_->addItem(text::Manual);
    preset_->setCurrentIndex(f.selected);
    auto labelFor = [this](QLineEdit* box) -> QLabel* {
        for (QLabel* l : findChildren<QLabel*>())
            if (l->buddy() == box)
                return l;
        return nullptr;
    };
    Show(server_.host, labelFor(server_.host), f.host, f.hostFixed);
    Show(server_.port, labelFor(server_.port), f.port, f.portFixed);
    Show(server_.user, labelFor(server_.user), f.user, f.userFixed);
    Show(server_.password, labelFor(server_.password), f.password, f.passwordFixed);
    sender_->setText(FromCp1251(s.GetValue(SettingsKey::Sender)));
    senderName_->setText(FromCp1251(s.GetValue(SettingsKey::SMTPSenderName)));
    const QSignalBlocker b8(security_), b9(trust_);
    // TLS from the first byte when the box (or a preset) says so, else the account's choice.
    const std::string security = f.ssl ? std::string("ssl") : SmtpSecurityOf(s);
    for (int i = 0; i < 4; ++i)
        if (security == kSmtpSecurityValues[i])
            security_->setCurrentIndex(i);
    // A preset that says "SSL/TLS" decides it, as it decides its server.
    const bool securityFixed = f.sslFixed && f.ssl;
    security_->setEnabled(!securityFixed);
    securityLabel_->setEnabled(!securityFixed);
    trust_->setText(QString::fromStdString(s.GetValue(SettingsKey::SMTPTrust)));
    ShowRefused();
}

void TPrefMailPage::ShowRefused()
{
    // The certificate the server showed when it was last refused, unless it is the trusted one.
    const QString refused = QString::fromStdString(Settings().GetValue(SettingsKey::SMTPRefusedCert));
    auto hex = [](QString t) { return t.remove(QLatin1Char(':')).trimmed().toUpper(); };
    const bool show = !refused.isEmpty() && hex(refused) != hex(trust_->text());
    refused_->setText(text::Refused.arg(refused));
    refused_->setVisible(show);
    trustIt_->setVisible(show);
}

void TPrefMailPage::PresetChosen(int index)
{
    if (Filling())
        return;
    const std::vector<std::string> names = presets_.Names();
    ApplyPreset(index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : "");
    // The user's choice sticks at once.
    SaveSettings();
}

void TPrefMailPage::ServerEdited()
{
    if (Filling())
        return;
    TSmtpFields f;
    f.host = ToCp1251(server_.host->text());
    f.port = ToCp1251(server_.port->text());
    f.user = ToCp1251(server_.user->text());
    f.password = ToCp1251(server_.password->text());
    f.ssl = security_->currentIndex() == 2;
    StoreSmtpFields(Settings(), f);
    SaveSettings();
}

} // namespace orlinda
