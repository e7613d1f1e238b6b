// The comm manager's pass over one incoming text: the open transactions first, then the classlet
// gauntlet; the repeated-RINGING test, the picture of the current call, the errors that answer
// a request, and the Skype event posted for every accepted text. GUI thread (the comm manager's
// window), one text at a time.
#include "foundation/records/identity_records.h"
#include "foundation/text/numbers_dates.h"
#include "foundation/text/text_splitting.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_call_objects.h"
#include "skype/skype_comm_manager.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_events.h"
#include "skype/skype_transactions.h"
#include "skype/skype_vocabulary.h"

namespace {

// "<word> <rest>" of a simple text: the rest, trimmed, when the text begins with the word.
bool takeStatusWord(const std::string& text, const char* word, std::string& rest) {
  if (text.rfind(word, 0) != 0) return false;
  std::string name;
  splitAtSeparator(text, " ", rest, name, true);
  return true;
}

}  // namespace

void TSkypeCommManager::processNewData(const std::string& text) {
  if (processingPaused_) return;

  // Transactions first: the replies to the comm manager's own commands. A transaction whose
  // last step took the text has left the container already.
  TSkypeTransactionMatch match;
  if (transactions_->offerText(text, match)) {
    const IPtr<ISkypeData>& found = match.parsed;
    const std::string className = found->getObjectInstance()->ClassName();
    if (!isRepeatedRinging(found)) {
      postLogDiagnostic(">>> TRANSACTION MATCH: newData resolved to Skype Data object class: " +
                        className + ". Data: " + text);
      found->setSourceString(text);
      if (!handlePing(found)) {
        IPtr<ISKD_SkypeVersion> version;
        if (Supports<ISKD_SkypeVersion>(found.get(), version)) {
          skypeVersion_ = version;
          postLogDiagnostic("Received Skype version string: " + version->getVersionText());
        }
        updateInternalVariables(found);
        doNotifications(found);
      }
    } else {
      postLogDiagnostic("SKYPE TRANSACTION: IGNORED invalid event: " + className +
                        ". Data: " + text);
    }
    rememberRinging(found);
    return;
  }

  // Then the classlet gauntlet, which always finds a taker.
  const int32_t index = gauntlet_.offer(text);
  TSkypeData& prototype = gauntlet_.getPrototype(index);
  IPtr<ISkypeData> candidate(static_cast<ISkypeData*>(&prototype));
  const std::string className = prototype.ClassName();
  if (isRepeatedRinging(candidate)) {
    postLogDiagnostic("CLASSLET GAUNTLET: IGNORED invalid event: " + className + ". Data: " + text);
    return;
  }
  postLogDiagnostic("CLASSLET GAUNTLET: newData resolved to Skype Data object class: " + className +
                    ". Data: " + text);
  candidate->setSourceString(text);
  updateInternalVariables(candidate);
  IPtr<TSkypeData> handedOut = gauntlet_.handOut(index, text);
  IPtr<ISkypeData> data(static_cast<ISkypeData*>(handedOut.get()));
  rememberRinging(data);
  doNotifications(data);
}

bool TSkypeCommManager::isRepeatedRinging(const IPtr<ISkypeData>& data) {
  if (!lastAcceptedRinging_) return false;
  IPtr<ISKD_CallStatus> status;
  if (!isSkypeCallStatusRinging(data, status)) return false;
  if (status->getCallStatus().callID != lastAcceptedRinging_->getCallStatus().callID) return false;
  const TDateTime last = lastAcceptedRinging_->getCreationTime();
  const TDateTime mine = data->getCreationTime();
  // An object older than the last accepted RINGING cannot repeat it.
  if (mine < last) return false;
  return diffSecs(last, mine) < 5;
}

void TSkypeCommManager::rememberRinging(const IPtr<ISkypeData>& data) {
  IPtr<ISKD_CallStatus> status;
  if (isSkypeCallStatusRinging(data, status)) lastAcceptedRinging_ = status;
}

void TSkypeCommManager::resetCallFlags() {
  videoCallInProgress_ = false;
  callInProgress_ = false;
  callerVideoCapable_ = false;
  chatCreated_ = false;
  currentChatID_.clear();
}

void TSkypeCommManager::updateFromCallStatus(const TSKDRec_CallStatus& status) {
  const int32_t callID = status.callID;
  if (status.status == SKYPE_CALL_STATUS_RINGING) {
    if (callInProgress_) {
      postLogDiagnostic(
          "IGNORING ringing call with ID (" + IntToStr(callID) +
          ") due to call already in progress with ID: " + IntToStr(currentCall_.callID));
      return;
    }
    currentCall_.callID = callID;
    activeCalls_->addCall(callID);
    return;
  }
  if (status.status == SKYPE_CALL_STATUS_INPROGRESS) {
    callInProgress_ = true;
    activeCalls_->addCall(currentCall_.callID);
    return;
  }
  if (isSkypeCallStatusEnded(status.status)) {
    activeCalls_->deleteCall(callID);
    // Only the end of the current call ends the session.
    if (callID != currentCall_.callID) {
      postLogDiagnostic("Call ID " + IntToStr(callID) + " ended (" + status.status +
                        "); it is not the current call (" + IntToStr(currentCall_.callID) + ").");
      return;
    }
    resetCallFlags();
    initSkypeCall(currentCall_);
  }
}

void TSkypeCommManager::updateFromCallProperty(const TSKDRec_CallPropertyData& property) {
  const int32_t callID = property.callID;
  if (callID != currentCall_.callID) {
    postLogDiagnostic("Ignoring received Skype PROPERTY named: \"" + property.propertyName +
                      "\".  Not for our current call.");
    return;
  }
  const std::string& value = property.value;
  if (property.propertyName == SKYPE_CALL_PROPERTY_TYPE) {
    currentCall_.callType = skypeCallTypeToEnum(value);
    postLogDiagnostic("Skype call type: " + value);
  } else if (property.propertyName == SKYPE_CALL_PROPERTY_VIDEO_STATUS) {
    currentCall_.videoStatus = skypeVideoStatusToObject(value);
    postLogDiagnostic("Video Status: " + value);
  } else if (property.propertyName == SKYPE_CALL_PROPERTY_PARTNER_HANDLE) {
    currentCall_.partnerHandle = value;
    activeCalls_->updateCallPartnerHandle(callID, value);
    // The partner's stream may have been listed before its name came, and a stream taken as the
    // main one before the name was known may be another account's.
    chooseMainStream();
  } else {
    postLogDiagnostic("Don't know how to handle the Skype PROPERTY named: \"" +
                      property.propertyName + "\".");
  }
}

void TSkypeCommManager::updateFromStreamsList(ISKD_StreamsListUpdate& list) {
  if (list.getApplicationName() == SKYPE_APPLICATION_NAME) {
    applicationStreams_ = list.getStreams();
    chooseMainStream();
  }
  postLogDiagnostic("INTERNAL: Streams list update.");
}

void TSkypeCommManager::chooseMainStream() {
  const TDynamicSkypeAppStreamIDRecArray& streams = applicationStreams_;
  TSkypeApplicationStreamIDRec& main = currentCall_.mainAppStreamID;
  if (streams.empty()) {
    initSkypeStreamID(main);
    return;
  }
  // Only a stream with the call's partner may be the main one: the one already held when it is
  // still listed, else the first one with the partner. The others are logged. Until the
  // partner's name is known (its answer can come before the call is the current one), a list of
  // one stream gives the main one; the name, when it comes, chooses again.
  const std::string& partner = currentCall_.partnerHandle;
  const auto partners = [&](size_t i) {
    return partner.empty() ? streams.size() == 1 : streams[i].partnerHandle == partner;
  };
  int keep = -1;
  for (size_t i = 0; i < streams.size() && keep < 0; ++i)
    if (partners(i) && isSameSkypeStreamID(streams[i], main)) keep = int(i);
  for (size_t i = 0; i < streams.size() && keep < 0; ++i)
    if (partners(i)) keep = int(i);
  for (size_t i = 0; i < streams.size(); ++i)
    if (int(i) != keep)
      postLogDiagnostic(
          "INTERNAL: Ignoring a further Skype application stream for the current call: " +
          skypeStreamIDToString(streams[i]));
  if (keep < 0) {
    initSkypeStreamID(main);
  } else if (!isSameSkypeStreamID(streams[size_t(keep)], main)) {
    main = streams[size_t(keep)];
    postLogDiagnostic(
        "INTERNAL: Stored the following Skype application stream ID as the main one for the "
        "current call: " +
        skypeStreamIDToString(main));
  }
}

void TSkypeCommManager::updateInternalVariables(const IPtr<ISkypeData>& data) {
  IPtr<ISKD_CallStatus> callStatus;
  IPtr<ISKD_CallPropertyData> property;
  IPtr<ISKD_CallVideoStatus> video;
  IPtr<ISKD_SimpleCommand> simple;
  IPtr<ISKD_ChatData> chat;
  IPtr<ISKD_IsVideoCapable> capable;
  IPtr<ISKD_StreamsListUpdate> streams;
  if (Supports<ISKD_CallStatus>(data.get(), callStatus)) {
    updateFromCallStatus(callStatus->getCallStatus());
  } else if (Supports<ISKD_CallPropertyData>(data.get(), property)) {
    updateFromCallProperty(property->getCallPropertyData());
  } else if (Supports<ISKD_CallVideoStatus>(data.get(), video)) {
    const TSKDRec_CallVideoStatus record = video->getCallVideoStatus();
    const std::string status = record.videoSendStatus;
    postLogDiagnostic(Format("CALL Video Status(%s) for call ID: %d", {status, record.callID}));
    if (record.callID == currentCall_.callID) {
      postLogDiagnostic(Format("CALL Video Status *IS* for the current call ID(%d), status: %s",
                               {record.callID, status}));
      if (status == "STARTING") {
        postLogDiagnostic(Format(
            "(FIsVideoCallInProgress set to TRUE) VIDEO CALL *IS* IN-PROGRESS for CALL ID: %d",
            {record.callID}));
        videoCallInProgress_ = true;
      }
    } else {
      postLogDiagnostic(
          Format("CALL Video Status is NOT for the current call ID(%d).  Target call ID(%d), video "
                 "status: %s",
                 {currentCall_.callID, record.callID, status}));
    }
  } else if (Supports<ISKD_SimpleCommand>(data.get(), simple)) {
    const std::string text = simple->getText();
    std::string rest;
    if (takeStatusWord(text, "CONNSTATUS", rest))
      connectionStatus_ = rest;
    else if (takeStatusWord(text, "CURRENTUSERHANDLE", rest))
      currentUserHandle_ = rest;
    else if (takeStatusWord(text, "USERSTATUS", rest))
      userStatus_ = rest;
  } else if (Supports<ISKD_ChatData>(data.get(), chat)) {
    const std::string chatName = chat->getChatData().chatName;
    const std::string& partner = currentCall_.partnerHandle;
    if (!partner.empty() && Pos("$" + partner, chatName) > 0) {
      postLogDiagnostic("INTERNAL: Chat Created.");
      currentChatID_ = chatName;
      chatCreated_ = true;
    }
  } else if (Supports<ISKD_IsVideoCapable>(data.get(), capable)) {
    if (capable->getIsVideoCapable().isVideoCapable) {
      callerVideoCapable_ = true;
      postLogDiagnostic("INTERNAL: Current caller has video capability.");
    }
  } else if (Supports<ISKD_StreamsListUpdate>(data.get(), streams)) {
    updateFromStreamsList(*streams);
  }
  updateSkypeTemplateVariables();
}

void TSkypeCommManager::doNotifications(const IPtr<ISkypeData>& data) {
  IPtr<ISKD_SkypeError> error;
  if (Supports<ISKD_SkypeError>(data.get(), error)) {
    const std::string text = error->getErrorText();
    postLogDiagnostic(text);
    postLogError(text);
    const std::string commandID = data->getCommandID();
    // No step expects an error: the command's transactions end with it.
    if (commandID.empty()) {
      if (std::unique_ptr<TSkypeTransaction> answered =
              transactions_->removeAnsweredByErrorWithoutCommandID())
        postLogDiagnostic("The Skype error answers the command: " + answered->getSentText() +
                          " (transaction ID " + IntToStr(answered->getID()) + ").");
    } else {
      transactions_->removeByCommandID(commandID);
      if (requestResultManager_)
        requestResultManager_->failureNotificationByRequestID(false, commandID,
                                                              error->getErrorObject());
    }
  }
  IPtr<TSkypeEvent> event(new TSkypeEvent(data, currentCall_));
  event->setPostedBy("TSkypeCommManager.processNewData::doNotifications");
  subscribers_->doNotifySubscribers(WM_SKYPE_EVENT, event);
}
