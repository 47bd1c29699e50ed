/*
 * Reads skin files into TSkin values, turns a skin into a Qt palette and style sheet, and keeps
 * the program's list of skins in the TSkinManager singleton. TSkin::Colour answers every colour
 * name and fills the ones a file leaves out from a fixed chain of fallbacks; Palette and
 * FullStyleSheet both go through it. The manager holds the built-in skins, with the system look
 * first and rebuilt on each Apply, and the folder skins. Apply registers the built-ins itself, and
 * it reads the platform's dark or light state before its own palette replaces the platform's.
 */
#include "ui/shell/Skins.h"

#include "ui/lists/ImageLists.h"
#include "ui/shell/SchemeSkin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

namespace orlinda {

namespace {

QColor Literal(const char* text)
{
    return QColor(QString::fromLatin1(text));
}

// ok must not be null because it is set on both paths. An unopened file gives empty bytes, so a
// caller that ignores ok simply gets an empty string.
QByteArray ReadFileBytes(const QString& path, bool* ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    *ok = true;
    return file.readAll();
}

// This skin is used only when even DefaultSkin is not registered. With an empty colour table,
// every colour it gives comes from the fallbacks in Colour.
const TSkin& FallbackSkin()
{
    static const TSkin skin = [] {
        TSkin s;
        s.name = QString::fromLatin1(TSkinManager::DefaultSkin);
        s.internal = true;
        return s;
    }();
    return skin;
}

} // namespace

// Colours given in the file win. A missing one is found by calling Colour again for another name,
// so each chain ends at a file value or a literal, and no chain loops. For a file with only
// Form=#2b2f36, Button, ButtonEnd and HeaderEnd all come out #2b2f36, while Window stays #ffffff.
// Keys match the file's spelling exactly, and an unknown key gives #000000.
QColor TSkin::Colour(const QString& key) const
{
    if (auto it = colours.constFind(key); it != colours.constEnd())
        return *it;
    auto from = [this](const char* other) { return Colour(QString::fromLatin1(other)); };
    const QByteArray k = key.toLatin1();
    if (k == "Form") return Literal("#dfe9f5");
    // FormText copies WindowText only when the file itself gives WindowText; otherwise it is
    // black.
    if (k == "FormText") return colours.contains(QStringLiteral("WindowText")) ? from("WindowText") : Literal("#000000");
    if (k == "Window") return Literal("#ffffff");
    if (k == "WindowText") return Literal("#000000");
    if (k == "ListText") return from("WindowText");
    if (k == "Accent") return Literal("#1d5aa6");
    if (k == "Selection") return from("Accent");
    // The text colour is judged against Selection after Selection's own fallback to Accent.
    if (k == "SelectionText") return IsDarkColour(from("Selection")) ? Literal("#ffffff") : Literal("#000000");
    if (k == "Button") return from("Form");
    if (k == "ButtonEnd") return from("Button");
    if (k == "ButtonText") return from("FormText");
    if (k == "Header") return from("Button");
    if (k == "HeaderEnd") return from("ButtonEnd");
    // The frame is Form shifted by -30 when Form is dark and by -60 otherwise.
    if (k == "Frame") return ShiftColour(from("Form"), IsDarkColour(from("Form")) ? -30 : -60);
    if (k == "BaseColor") return from("Form");
    if (k == "HighlightFont") return from("Accent");
    if (k == "ToolTip") return from("Window");
    if (k == "ToolTipText") return from("WindowText");
    if (k == "Warning") return IsDarkColour(from("Window")) ? Literal("#ff8a80") : Literal("#b00020");
    return Literal("#000000");
}

QPalette TSkin::Palette() const
{
    QPalette p;
    auto set = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(QPalette::All, role, c); };
    const QColor form = Colour(QStringLiteral("Form"));
    const QColor window = WindowColour();
    set(QPalette::Window, form);
    set(QPalette::WindowText, Colour(QStringLiteral("FormText")));
    set(QPalette::Base, window);
    set(QPalette::AlternateBase, ListRowColour(window, 1));
    set(QPalette::Text, Colour(QStringLiteral("WindowText")));
    set(QPalette::Button, Colour(QStringLiteral("Button")));
    set(QPalette::ButtonText, Colour(QStringLiteral("ButtonText")));
    set(QPalette::Highlight, Colour(QStringLiteral("Selection")));
    set(QPalette::HighlightedText, Colour(QStringLiteral("SelectionText")));
    set(QPalette::Link, AccentColour());
    set(QPalette::LinkVisited, AccentColour());
    set(QPalette::ToolTipBase, Colour(QStringLiteral("ToolTip")));
    set(QPalette::ToolTipText, Colour(QStringLiteral("ToolTipText")));
    set(QPalette::BrightText, Literal("#ffffff"));
    // The 3D roles are shades of Form and Frame: +40 and +20 from the form, and -30 and -60 from
    // the frame.
    const QColor frame = Colour(QStringLiteral("Frame"));
    set(QPalette::Light, ShiftColour(form, 40));
    set(QPalette::Midlight, ShiftColour(form, 20));
    set(QPalette::Mid, frame);
    set(QPalette::Dark, ShiftColour(frame, -30));
    set(QPalette::Shadow, ShiftColour(frame, -60));
    // Placeholder text is the window text at alpha 128 of 255.
    QColor placeholder = Colour(QStringLiteral("WindowText"));
    placeholder.setAlpha(128);
    set(QPalette::PlaceholderText, placeholder);
    // The disabled text roles must be set after the All-group calls above, or those calls would
    // overwrite them.
    const QColor disabled = frame;
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// Copies the text between matches unchanged and replaces each @Name@ with the colour's #rrggbb
// form. For a skin without Accent, "color: @Accent@;" becomes "color: #1d5aa6;", and an unknown
// name gives #000000. The skin's own sheet is appended last, so its rules come after the shared
// ones.
QString TSkin::FullStyleSheet(const QString& common) const
{
    static const QRegularExpression placeholder(QStringLiteral("@([A-Za-z]+)@"));
    QString out;
    out.reserve(common.size() + styleSheet.size() + 64);
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(common); it.hasNext();) {
        const auto m = it.next();
        out += common.mid(last, m.capturedStart() - last);
        out += Colour(m.captured(1)).name();
        last = m.capturedEnd();
    }
    out += common.mid(last);
    if (!styleSheet.isEmpty())
        out += QLatin1Char('\n') + styleSheet;
    return out;
}

// Only two things are read: Name in [Skin], whose key may be in any letter case, and key=value
// lines in [Colors] or [Colours]; section names are compared without case. Lines with no '=' or a
// leading '=' are skipped, as are colours QColor cannot read. A repeated colour key replaces the
// earlier one, and a file that gives a name but no colour is refused.
std::optional<TSkin> ParseSkin(const QByteArray& text, const QString& fallbackName, QString* error)
{
    TSkin skin;
    QString section;
    bool haveColours = false;
    // Splitting on CRLF, CR and LF reads files from any platform the same way.
    const QStringList lines = QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == QLatin1String("skin") && key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
            skin.name = value;
        } else if (section == QLatin1String("colors") || section == QLatin1String("colours")) {
            const QColor c(value);
            if (c.isValid()) {
                skin.colours.insert(key, c);
                haveColours = true;
            }
        }
    }
    if (!haveColours) {
        if (error)
            *error = QStringLiteral("no [Colors] section with a readable colour");
        return std::nullopt;
    }
    // An empty Name value also falls back to the given name.
    if (skin.name.isEmpty())
        skin.name = fallbackName;
    return skin;
}

// For a negative odd row, % gives -1, so it also takes the darker branch. Example: #ffffff becomes
// (240,240,240) on odd rows, and a channel of 10 becomes 0.
QColor ListRowColour(const QColor& window, int row)
{
    if (row % 2 == 0)
        return window;
    return QColor(std::max(0, window.red() - 15), std::max(0, window.green() - 15), std::max(0, window.blue() - 15));
}

// --- TSkinManager ---------------------------------------------------------------------------------

TSkinManager& TSkinManager::Instance()
{
    static TSkinManager* manager = new TSkinManager;  // lives as long as the process
    return *manager;
}

void TSkinManager::RegisterBuiltIns()
{
    // registered_ is set before any work, so a second call returns at once even if resources were
    // missing the first time.
    if (registered_)
        return;
    registered_ = true;
    InitOrlindaResources();
    // The system look must stay at index 0, because Apply overwrites that slot with the look for
    // the current scheme.
    builtIn_.push_back(SchemeSkin(false));
    bool ok = false;
    // The read flags here are not checked: a missing resource gives an empty shared sheet, or no
    // built-in skins besides the system look.
    commonStyle_ = QString::fromUtf8(ReadFileBytes(QStringLiteral(":/skins/common.qss"), &ok));
    const QByteArray names = ReadFileBytes(QStringLiteral(":/skins/SKIN_NAMES"), &ok);
    for (QString line : QString::fromUtf8(names).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString resource = line.left(eq).trimmed();
        const QString display = line.mid(eq + 1).trimmed();
        const QString path = QStringLiteral(":/skins/") + resource + QStringLiteral(".skin");
        bool read = false;
        const QByteArray data = ReadFileBytes(path, &read);
        // The display name from SKIN_NAMES is required, and it later replaces any Name given
        // inside the skin file.
        if (!read || display.isEmpty())
            continue;
        auto skin = ParseSkin(data, display);
        if (!skin)
            continue;  // a broken built-in skin is dropped
        skin->name = display;
        skin->internal = true;
        skin->source = path;
        bool haveStyle = false;
        skin->styleSheet = QString::fromUtf8(ReadFileBytes(QStringLiteral(":/skins/") + resource + QStringLiteral(".qss"), &haveStyle));
        builtIn_.push_back(std::move(*skin));
    }
    emit SkinListChanged();
}

// The folder's skins replace the previous folder's skins; an empty folder only clears them.
// SkinListChanged is sent in every case.
void TSkinManager::SetSkinsFolder(const QString& folder)
{
    folder_ = folder;
    folderSkins_.clear();
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        // Files come in file-name order, so of two files with the same skin name, the first by
        // file name is kept. Names are compared without letter case against the built-ins and the
        // folder skins already taken.
        const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.skin")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& info : files) {
            bool ok = false;
            const QByteArray data = ReadFileBytes(info.absoluteFilePath(), &ok);
            if (!ok)
                continue;
            auto skin = ParseSkin(data, info.completeBaseName());
            if (!skin)
                continue;
            bool clash = false;
            for (const TSkin& b : builtIn_)
                clash = clash || b.name.compare(skin->name, Qt::CaseInsensitive) == 0;
            for (const TSkin& f : folderSkins_)
                clash = clash || f.name.compare(skin->name, Qt::CaseInsensitive) == 0;
            if (clash)
                continue;
            skin->source = info.absoluteFilePath();
            bool haveStyle = false;
            skin->styleSheet = QString::fromUtf8(
                ReadFileBytes(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".qss"), &haveStyle));
            folderSkins_.push_back(std::move(*skin));
        }
        // The final order follows the display names under the locale's comparison, not the file
        // names.
        std::sort(folderSkins_.begin(), folderSkins_.end(),
                  [](const TSkin& a, const TSkin& b) { return a.name.localeAwareCompare(b.name) < 0; });
    }
    emit SkinListChanged();
}

QString TSkinManager::DisplayName(const QString& name)
{
    static const std::pair<const char*, const char*> kRussian[] = {
        {kSystemSkin, "Системное"},
        {"Office2007 Blue (internal)", "Голубая"},         {"Office2007 Silver (internal)", "Серебристая"},
        {"Office2007 Black (internal)", "Чёрная"},         {"Graphite Dark (internal)", "Тёмный графит"},
        {"Spring Green (internal)", "Весенняя зелень"},
    };
    for (const auto& [key, russian] : kRussian)
        if (name == QLatin1String(key))
            return QString::fromUtf8(russian);
    return name;
}

QStringList TSkinManager::Names() const
{
    QStringList names;
    for (const TSkin& s : builtIn_)
        names << s.name;
    for (const TSkin& s : folderSkins_)
        names << s.name;
    return names;
}

// The match is exact and case-sensitive, and built-in skins are searched before folder skins.
const TSkin* TSkinManager::Find(const QString& name) const
{
    for (const TSkin& s : builtIn_)
        if (s.name == name)
            return &s;
    for (const TSkin& s : folderSkins_)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Falls back in the same order as Apply, so a reference is returned even before any skin is
// registered.
const TSkin& TSkinManager::Current() const
{
    if (const TSkin* s = Find(current_))
        return *s;
    if (const TSkin* s = Find(QString::fromLatin1(DefaultSkin)))
        return *s;
    return FallbackSkin();
}

QString TSkinManager::Apply(const QString& name)
{
    RegisterBuiltIns();
    const TSkin* skin = Find(name);
    if (!skin)
        skin = Find(QString::fromLatin1(DefaultSkin));
    if (!skin)
        skin = &FallbackSkin();
    // The platform's darkness is read once, and only under a GUI application, before setPalette
    // below replaces the platform palette; a later read would see the skin's colours.
    if (!platformDark_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        platformDark_ = IsDarkColour(QGuiApplication::palette().color(QPalette::Window));
    // Assigning into the existing slot rebuilds the system look for the current scheme without
    // moving builtIn_'s elements.
    if (skin->name == QLatin1String(kSystemSkin) && !builtIn_.empty()) {
        builtIn_.front() = SchemeSkin(SchemeDark());
        skin = &builtIn_.front();
    }
    // BeforeChange is sent while current_ still names the old skin. AfterChange and the return
    // value give the skin actually applied, which is the default or fallback when the name is
    // unknown.
    emit BeforeChange();
    current_ = skin->name;
    // Without a QApplication the palette and style sheet are left unset, but the image lists and
    // the signals still follow.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // One style everywhere, so the palettes look the same on every desktop.
        if (app->style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
                QApplication::setStyle(fusion);
        QApplication::setPalette(skin->Palette());
        app->setStyleSheet(skin->FullStyleSheet(commonStyle_));
    }
    TImageLists& lists = TImageLists::Instance();
    if (lists.Loaded())
        lists.Recolour(skin->BaseColour(), skin->HighlightFontColour());
    emit AfterChange(current_);
    return current_;
}

TDesktopScheme& TSkinManager::Desktop()
{
    // The reader is created once, parented to the manager, and starts from the platform darkness
    // if Apply has not read it yet.
    if (!desktop_) {
        // The platform's palette, read before a skin of ours replaces it.
        if (!platformDark_)
            platformDark_ = IsDarkColour(QGuiApplication::palette().color(QPalette::Window));
        desktop_ = new TDesktopScheme(*platformDark_, this);
        // A desktop change reapplies only when the scheme follows the system and the system look
        // is current; a forced scheme or another skin ignores it.
        connect(desktop_, &TDesktopScheme::Changed, this, [this] {
            if (scheme_ == TColorScheme::System && current_ == QLatin1String(kSystemSkin))
                Apply(current_);
        });
    }
    return *desktop_;
}

// A forced scheme answers without the desktop. System asks the desktop reader, which is created on
// first use, and counts as light without a GUI application.
bool TSkinManager::SchemeDark()
{
    switch (scheme_) {
    case TColorScheme::Light: return false;
    case TColorScheme::Dark: return true;
    case TColorScheme::System: break;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;  // no desktop to ask
    return Desktop().Dark();
}

// Setting the same scheme again does nothing. A new scheme reapplies only while the system look is
// current; otherwise it takes effect when the system look is next applied.
void TSkinManager::SetColorScheme(TColorScheme scheme)
{
    if (scheme == scheme_)
        return;
    scheme_ = scheme;
    if (current_ == QLatin1String(kSystemSkin))
        Apply(current_);
}

} // namespace orlinda
