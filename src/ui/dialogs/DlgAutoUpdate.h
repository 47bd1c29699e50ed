#pragma once
// "Обновление программы": the sections of a downloaded update index that are about to be
// installed, with check boxes for the optional ones, sizes and the change notes of the
// selected section; the answer decides whether the updater goes on.
#include "model/UpdateListRows.h"

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orlinda {

class TMultiOptions;
class TOptionsList;
class THTMLView;

class TdlgAutoUpdate : public QDialog {
    Q_OBJECT
public:
    static constexpr int RowHeight = 26;

    TdlgAutoUpdate(TMultiOptions& index, std::string build, bool updateOptional, std::string language,
                   QWidget* parent = nullptr);

    // The dialog on the index: on "Установить" the choices go into the index and the
    // result is QDialog::Accepted (1); "Отмена" gives 2; -1 when it cannot be shown.
    static int ShowUpdateDialog(QWidget* parent, TMultiOptions& index, const std::string& build,
                                bool updateOptional, const std::string& language);

    QTreeWidget* List() const { return vtUpdates_; }
    THTMLView* Notes() const { return htmlUpdates_; }
    // The section whose notes are shown (null: none).
    const TOptionsList* ShownSection() const { return shown_; }
    // Writes the ticks into the index (done on "Установить").
    void ApplyChoices();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(bool updateOptional);
    void ShowNotes(QTreeWidgetItem* item);

    TMultiOptions& index_;
    std::string build_;
    std::string language_;
    std::vector<TUpdateRow> rows_;
    QTreeWidget* vtUpdates_ = nullptr;
    THTMLView* htmlUpdates_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    const TOptionsList* shown_ = nullptr;
};

} // namespace orlinda
