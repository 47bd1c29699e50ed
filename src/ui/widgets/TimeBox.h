#pragma once
// A time of day in hours and minutes, typed as people type times: "0930", "930" or "9:30"
// give 09:30 wherever the cursor stood (a digit replaces the section it is typed into), and
// Home goes back to the hours.
#include <QTimeEdit>

namespace orlinda {

class TTimeBox : public QTimeEdit {
    Q_OBJECT
public:
    explicit TTimeBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace orlinda
