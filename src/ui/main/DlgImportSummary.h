#pragma once
// What an import from vCard files would do, shown before anything is written: how many
// people would be added, how many are already in the list and how many cards are skipped,
// with the names and the reasons. Each person to be added is listed with the sex the card
// or the name told (or none), which the user may change for the chosen person.
// "Импортировать" goes on, "Отмена" (or Esc) leaves the list as it was.
#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace orlinda {

struct TVCardImportPlan;

class TdlgImportSummary : public QDialog {
    Q_OBJECT
public:
    // The sex the user chooses is written into `plan`.
    explicit TdlgImportSummary(TVCardImportPlan& plan, QWidget* parent = nullptr);

    // "Будут добавлены: N, уже есть в списке: M, пропущены: K".
    static QString CountsText(const TVCardImportPlan& plan);
    // The names and reasons, one line each, grouped.
    static QString DetailsText(const TVCardImportPlan& plan);

    QLabel* Counts() const { return counts_; }
    QPlainTextEdit* Details() const { return details_; }
    // The people to be added (name, sex, what told it) and the sex of the chosen one.
    QTreeWidget* People() const { return people_; }
    QComboBox* Sex() const { return sex_; }
    QPushButton* ImportButton() const { return import_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void ShowSexOfCurrent();
    void ChooseSex(int index);
    void ShowRow(int row);

    TVCardImportPlan& plan_;
    QLabel* counts_ = nullptr;
    QTreeWidget* people_ = nullptr;
    QComboBox* sex_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace orlinda
