#pragma once
// What an import from vCard files would do, shown before anything is written: how many
// people would be added, how many are already in the list and how many cards are skipped,
// with the names and the reasons. "Импортировать" goes on, "Отмена" (or Esc) leaves the
// list as it was.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orlinda {

struct TVCardImportPlan;

class TdlgImportSummary : public QDialog {
    Q_OBJECT
public:
    explicit TdlgImportSummary(const TVCardImportPlan& plan, QWidget* parent = nullptr);

    // "Будут добавлены: N, уже есть в списке: M, пропущены: K".
    static QString CountsText(const TVCardImportPlan& plan);
    // The names and reasons, one line each, grouped.
    static QString DetailsText(const TVCardImportPlan& plan);

    QLabel* Counts() const { return counts_; }
    QPlainTextEdit* Details() const { return details_; }
    QPushButton* ImportButton() const { return import_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    QLabel* counts_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace orlinda
