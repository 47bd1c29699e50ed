#include "submission/module/SkinColours.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orlinda {

namespace {

QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// name=value of a section; "" when missing.
QString Value(const QString& text, const QString& section, const QString& key)
{
    QString current;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            current = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && current.compare(section, Qt::CaseInsensitive) == 0 &&
            line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

bool ColoursOf(const QString& text, TSkinColours& colours)
{
    const QColor form(Value(text, QStringLiteral("Colors"), QStringLiteral("Form")));
    const QColor formText(Value(text, QStringLiteral("Colors"), QStringLiteral("FormText")));
    QColor base(Value(text, QStringLiteral("Colors"), QStringLiteral("BaseColor")));
    if (!base.isValid())
        base = QColor(Value(text, QStringLiteral("Colors"), QStringLiteral("Accent")));
    if (!form.isValid() && !base.isValid())
        return false;
    colours.form = form.isValid() ? form : QColor(240, 240, 240);
    colours.formText = formText.isValid() ? formText : QColor(0, 0, 0);
    colours.base = base.isValid() ? base : colours.form.darker(150);
    return true;
}

} // namespace

bool FindSkinColours(const QString& skin, const QString& skinsFolder, TSkinColours& colours)
{
    const QString names = ReadText(QStringLiteral(":/contact/skins/SKIN_NAMES"));
    for (const QString& line : names.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.mid(eq + 1).trimmed() == skin)
            return ColoursOf(ReadText(QStringLiteral(":/contact/skins/") + line.left(eq).trimmed() + QStringLiteral(".skin")), colours);
    }
    if (skinsFolder.isEmpty())
        return false;
    const QDir dir(skinsFolder);
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.skin")}, QDir::Files)) {
        const QString text = ReadText(info.absoluteFilePath());
        if (info.completeBaseName() == skin || Value(text, QStringLiteral("Skin"), QStringLiteral("Name")) == skin)
            return ColoursOf(text, colours);
    }
    return false;
}

} // namespace orlinda
