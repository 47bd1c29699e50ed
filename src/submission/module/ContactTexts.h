#pragma once
// The module's Russian texts: the window, and the failures reported to the main program.
namespace orlinda::contact_texts {

inline constexpr char Caption[] = "Orlinda - Контакт";
inline constexpr char Information[] =
    "В этом окне отображается процесс отправки поздравлений. Все происходит в полностью "
    "автоматическом режиме. Вам не нужно нажимать на какие-либо кнопки или ссылки.";

inline constexpr char UnknownMethod[] = "Неизвестный метод поздравления";
inline constexpr char PageNotLoaded[] = "Не удалось загрузить страницу сайта";
inline constexpr char WrongLogin[] =
    "Не удалось войти под учетную запись. Убедитесь, что Вы указали правильный логин и пароль";
inline constexpr char NoLogin[] =
    "Не удалось попасть под учетную запись. Не указаны логин или пароль в настройках программы";
inline constexpr char SendError[] = "Ошибка при отправке поздравления";
inline constexpr char BadFriendLink[] = "Некорректная ссылка на страницу друга";
inline constexpr char FriendNotFound[] = "Указанный человек не найден в списке друзей";
inline constexpr char NoComposer[] = "Не удалось найти форму для отправки сообщения";

} // namespace orlinda::contact_texts
