#pragma once
// What the main window's three lists share, written once: their window and view; actions
// made from an image and a caption; the row menu (shown with the actions brought up to
// date); the view's Enter or double click and Delete led to the list's own steps; the
// list's changes followed (selected, saved); and the list's section of buttons, with a
// filter box above them where the list has filters. Each list configures it with its
// actions and steps.
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QPoint;
class QWidget;

namespace orlinda {

class TfrmMain;
class TListView;
class TNamedObject;

class TListController : public QObject {
    Q_OBJECT
public:
    TListView* View() const { return view_; }
    // The section's filter box (null until the section is made, or without filters).
    QComboBox* FilterBox() const { return filter_; }

    QWidget* MakeSection(QWidget* parent);
    virtual void UpdateActions() = 0;

    // The add, edit and delete actions of a list whose records the user keeps (null for
    // the holiday list).
    QAction* AddAction() const { return add_; }
    QAction* EditAction() const { return edit_; }
    QAction* DeleteAction() const { return delete_; }

protected:
    // How a list answers its view.
    struct TSteps {
        std::function<void()> save;                 // after its changes; empty: no file of its own
        std::function<void(TNamedObject*)> open;    // Enter or a double click on a row
        std::function<void()> remove;               // Delete on a row; empty: nothing
        bool hideHintsForMenu = true;               // the hover hints go before the row menu shows
    };

    TListController(TfrmMain& window, TListView* view);
    // An action of the list with an image of the main image list.
    QAction* NewAction(int image, const QString& caption, std::function<void()> run);
    // "Добавить", "Редактировать" and "Удалить" with their images, at the top of the row
    // menu (editing its default), and enabled with the selection by UpdateRecordActions.
    void MakeRecordActions(int addImage, int editImage, int deleteImage, std::function<void()> add,
                           std::function<void()> edit, std::function<void()> remove);
    void UpdateRecordActions();
    // The buttons of the list's section, in order, and the caption of its filter box
    // (empty: the section has none).
    void SetSection(std::vector<QAction*> buttons, QString filterCaption = {});
    // Follows the view and the list's changes; called once the list's actions are made.
    void Follow(TSteps steps);

    TfrmMain& window_;
    TListView* view_;
    QMenu* menu_;
    QAction* add_ = nullptr;
    QAction* edit_ = nullptr;
    QAction* delete_ = nullptr;

private:
    void ShowMenu(const QPoint& globalPos);

    std::vector<QAction*> sectionActions_;
    QString filterCaption_;
    QComboBox* filter_ = nullptr;
    bool hideHintsForMenu_ = true;
};

} // namespace orlinda
