#pragma once
// What every list controller does with its list's changes: a record the list gains is
// selected (the last of those gained in one pass of the event loop), and (where the list has a file of its own) the file is saved after every change,
// once for all the changes of one pass of the event loop (TCoalescedCall::FlushAll saves at
// once) — both only while the window is not closing.
#include <functional>

class QObject;

namespace orlinda {

class TfrmMain;
class TListView;

// save may be empty (a list without a file of its own). Connections live as long as owner.
void FollowListChanges(QObject* owner, TfrmMain& window, TListView* view, std::function<void()> save = {});

} // namespace orlinda
