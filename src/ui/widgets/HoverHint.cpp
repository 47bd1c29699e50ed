#include "ui/widgets/HoverHint.h"

#include <QFontMetrics>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace orlinda {

THoverHint::THoverHint(QWidget* owner) : QObject(owner), owner_(owner)
{
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(kPauseMs);
    connect(pause_, &QTimer::timeout, this, &THoverHint::ShowNow);
}

QString THoverHint::HintHtml(const QString& text, const QFontMetrics& metrics)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    escaped.replace(QChar(u'\n'), QStringLiteral("<br>"));
    if (metrics.horizontalAdvance(text) <= kMaxWidth)
        return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
    return QStringLiteral("<qt><table width=\"%1\"><tr><td>%2</td></tr></table></qt>").arg(kMaxWidth).arg(escaped);
}

void THoverHint::Show(const QString& text, const QPoint& globalPos)
{
    Hide();
    text_ = text;
    at_ = globalPos;
    if (!text_.isEmpty())
        pause_->start();
}

void THoverHint::ShowNow()
{
    pause_->stop();
    if (text_.isEmpty() || !owner_->isVisible())
        return;
    QToolTip::showText(at_, HintHtml(text_, owner_->fontMetrics()), owner_, QRect(), kTimeoutMs);
}

void THoverHint::Hide()
{
    pause_->stop();
    QToolTip::hideText();
}

bool THoverHint::Waiting() const
{
    return pause_->isActive();
}

} // namespace orlinda
