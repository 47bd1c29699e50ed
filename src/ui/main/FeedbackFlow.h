#pragma once
// "Связь с разработчиками...": the feedback dialog prefilled with the kept sender data and
// with the message typed before that has not gone yet, the sender data kept or forgotten as
// the user asked, and the message handed to the feedback sender. The typed message is kept
// in the data folder (feedback.txt) until the sender has delivered it.
#include <string>

namespace orlinda {

class TfrmMain;

void RunFeedbackFlow(TfrmMain& window);

// The sender delivered every message handed to it: their kept texts are dropped.
void FeedbackDelivered();
// Sending failed: the kept text stays, and the next dialog shows it.
void FeedbackNotDelivered();
// Where the typed message is kept.
std::string FeedbackDraftFile();

} // namespace orlinda
