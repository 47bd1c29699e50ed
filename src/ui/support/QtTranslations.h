#pragma once
// Qt's own texts in Russian: the standard buttons, the file dialogs, the context menus of
// text boxes, the calendar. Debian ships them in qt6-translations-l10n; without them Qt
// falls back to English and nothing else changes.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orlinda {

inline void InstallRussianQtTranslations(QCoreApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase", "qtmultimedia", "qtwebengine"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QLocale(QLocale::Russian), QString::fromLatin1(name), QStringLiteral("_"), folder))
            app.installTranslator(translator);
        else
            delete translator;
    }
}

} // namespace orlinda
