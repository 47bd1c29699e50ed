#pragma once
// "Связь с разработчиками...": the feedback dialog prefilled with the kept sender data,
// the sender data kept or forgotten as the user asked, and the message handed to the
// feedback sender.
namespace orlinda {

class TfrmMain;

void RunFeedbackFlow(TfrmMain& window);

} // namespace orlinda
