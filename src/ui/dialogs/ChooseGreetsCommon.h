#pragma once
// What the greeting chooser's two source files share: its Russian texts, the columns of the
// recipient list and the conversions of the rows' UTF-8 texts. For DlgChooseGreets*.cpp only.
#include "core/Utf8.h"

#include <QString>

#include <string>

namespace orlinda::choose_greets {

namespace text {
inline const QString Caption = QStringLiteral("Подбор поздравлений (%1)");
inline const QString ChooseFor = QStringLiteral("Выбрать поздравление для");
inline const QString Help = QStringLiteral("Справка");
inline const QString Send = QStringLiteral("Отправить поздравления");
inline const QString Cancel = QStringLiteral("Отмена");
inline const QString Subject = QStringLiteral("Тема:");
inline const QString Message = QStringLiteral("Текст письма:");
inline const QString Prev = QStringLiteral("Предыдущее");
inline const QString PrevHint = QStringLiteral("Показать предыдущее поздравление");
inline const QString Next = QStringLiteral("Следующее");
inline const QString NextHint = QStringLiteral("Найти следующее подходящее поздравление");
inline const QString Block = QStringLiteral("Блокировать");
inline const QString BlockHint =
    QStringLiteral("Больше не предлагать данное поздравление (действует до перезапуска программы)");
inline const QString ActPrev = QStringLiteral("Назад");
inline const QString ActPrevHint = QStringLiteral("Выбрать предыдущее поздравление");
inline const QString ActNext = QStringLiteral("Вперед");
inline const QString ActNextHint = QStringLiteral("Поискать новое поздравление");
inline const QString ActBlockHint = QStringLiteral("Больше не предлагать данное поздравление");
inline const QString Wait = QStringLiteral("Пожалуйста, подождите");
inline const QString Connecting = QStringLiteral(
    "Сейчас программа подключается к серверу, чтобы скачать варианты поздравлений подходящие для выбранного "
    "человека и к данному празднику.\n\nЕсли Вы предпочитаете ввести текст поздравления вручную или выбрать "
    "какое-то из уже скачанных поздравлений, то нажмите на кнопку \"Прервать\" .");
inline const QString Abort = QStringLiteral("Прервать");
inline const QString Back = QStringLiteral("Назад");
inline const QString AllDownloaded = QStringLiteral("Все поздравления скачаны");
inline const QString NoMore = QStringLiteral(
    "К сожалению, на сервере больше не осталось поздравлений, подходящих для выбранного человека и к данному "
    "празднику.\n\nНажмите \"Назад\", чтобы выбрать одно из уже скачанных поздравлений или ввести текст вручную.");
inline const QString SentTitle = QStringLiteral("Поздравление отправлено");
inline const QString SentText = QStringLiteral("Вы уже поздравили выбранного человека с данным праздником");
inline const QString HintSent = QStringLiteral("Вы уже поздравили этого человека");
inline const QString HintSending = QStringLiteral("Поздравление для этого человека уже отправляется");
inline const QString RetrySending = QStringLiteral("Повторить");
inline const QString RetryHint = QStringLiteral("Отправить это поздравление ещё раз, как оно есть");
inline const QString NoMailServer = QStringLiteral(
    "Почтовый сервер ещё не настроен, поэтому письма пока не могут уйти.\n\n"
    "Поздравления будут сохранены и отправятся, как только Вы укажете настройки почты. "
    "Открыть настройки почты сейчас?");
inline const QString Yes = QStringLiteral("Да");
inline const QString No = QStringLiteral("Нет");
inline const QString HintNoEmail = QStringLiteral("Не указан E-mail. Поздравления не будут отправляться");
inline const QString HintNoVk = QStringLiteral("Не указан адрес страницы Вконтакте. Поздравления не будут отправляться");
inline const QString HintNoOk =
    QStringLiteral("Не указано имя человека в Одноклассниках. Поздравления не будут отправляться");
inline const QString HintUntick = QStringLiteral("Снимите галочку, если не хотите сейчас поздравлять этого человека");
inline const QString HintType[5] = {
    QStringLiteral("Отправлять поздравление по E-mail"),
    QStringLiteral("Отправлять поздравительное сообщение Вконтакте"),
    QStringLiteral("Добавлять поздравления на стене Вконтакте"),
    QStringLiteral("Отправлять поздравительное сообщение в Одноклассниках"),
    QStringLiteral("Добавлять поздравления в личном форуме в Одноклассниках"),
};
inline const QString HelpNotFound = QStringLiteral("Запрашиваемая страница справки не найдена");
inline const QString Search = QStringLiteral("Поиск:");
inline const QString SearchHint = QStringLiteral("Слова, которые должны быть в тексте поздравления");
inline const QString Keep = QStringLiteral("В мои поздравления");
inline const QString KeepHint = QStringLiteral(
    "Сохранить этот текст в «Мои поздравления»: он будет предлагаться и другим людям к этому празднику");
inline const QString Kept = QStringLiteral("Текст сохранён в «Мои поздравления».");
inline const QString KeepFailed = QStringLiteral("Не удалось сохранить текст: %1");
inline const QString ServiceFailedHint = QStringLiteral(
    "Не удалось получить тексты поздравлений с сервиса. Напишите своё поздравление в поле выше "
    "или нажмите «Попробовать снова».");
inline const QString RetryService = QStringLiteral("Попробовать снова");
inline const QString NothingSuits = QStringLiteral(
    "Больше подходящих поздравлений нет. Напишите своё — его можно сохранить в «Мои поздравления».");
inline const QString NothingFound = QStringLiteral("Поздравлений с такими словами нет.");
inline const QString Ok = QStringLiteral("OK");
} // namespace text

inline constexpr char kDocontact[] = "docontact.htm";
inline constexpr int kColumnState = 0, kColumnType = 1, kColumnName = 2;

inline QString FromUtf8Wide(const std::string& s)
{
    const std::u16string w = Utf8DecodeWide(s);
    return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

inline std::string ToUtf8Wide(const QString& s)
{
    return Utf8EncodeWide(s.toStdU16String());
}

} // namespace orlinda::choose_greets
