#pragma once
// The socket-based Rovio background components: TBgRovioSendCommands, TBgRovioAudioOut,
// TBgRovioAudioIn and TBgRovioVideo. Forms hold them for their published events, their start
// time-out, their reply queue and their error reporting; no worker is ever started for them and
// they never open a socket (the live paths are TBgRovioSendCommands_indy and the main form's
// streaming and sending clients). Each member reports a socket error with its own texts, in an
// error detail (TBgRovioSendCommandsErrorDetail and its twins) inside an exception of its own
// (EBgRovioSendCommands and its twins) that carries a "GENERAL_CONNECTION" error object.
//
// Threads: made, bound and freed on the main thread, where their replies are delivered;
// raiseSocketError may come from any thread (OnBgException is told which).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/records/error_objects.h"
#include "foundation/records/exception_classes.h"
#include "foundation/threads/time_out_manager.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "transport/cce_client_indy_comp.h"
#include "transport/cce_client_sock_deluxe_comp.h"
#include "transport/tiny_socket_interfaces.h"

class TBgRovioSocketComponent;

// The texts that tell the members apart.
struct TBgRovioMemberTexts {
  const char* className;         // prefix of the member's own error texts
  const char* socketErrorText;   // the component-log text of a socket error
  const char* startTimeOutText;  // followed by the seconds and " seconds."
  const char* stopNotice;
};

// One socket error of a member: the component, the socket's error code and message (0 and
// "(none)" when the error did not come from the socket) and the event it happened in.
class TBgRovioSocketErrorDetail : public TErrorDetailObject {
 public:
  RTL_CLASS_NAME(TBgRovioSocketErrorDetail, TErrorDetailObject)
  TBgRovioSocketErrorDetail(const std::string& name, const std::string& componentName,
                            int32_t socketErrorCode, const std::string& socketErrorMessage,
                            const std::string& socketEventName);

  // "Details:", then one line each for the component name, the code, the message and the event.
  std::string getText() const;
  const std::string& getComponentName() const { return componentName_; }
  int32_t getSocketErrorCode() const { return socketErrorCode_; }
  const std::string& getSocketErrorMessage() const { return socketErrorMessage_; }
  const std::string& getSocketEventName() const { return socketEventName_; }

 protected:
  ~TBgRovioSocketErrorDetail() override = default;

 private:
  std::string componentName_;
  int32_t socketErrorCode_;
  std::string socketErrorMessage_;
  std::string socketEventName_;
};

#define HUB_BG_ROVIO_ERROR_DETAIL(Name)                         \
  class Name : public TBgRovioSocketErrorDetail {               \
   public:                                                      \
    using TBgRovioSocketErrorDetail::TBgRovioSocketErrorDetail; \
    RTL_CLASS_NAME(Name, TBgRovioSocketErrorDetail)             \
                                                                \
   protected:                                                   \
    ~Name() override = default;                                 \
  };
HUB_BG_ROVIO_ERROR_DETAIL(TBgRovioSendCommandsErrorDetail)
HUB_BG_ROVIO_ERROR_DETAIL(TBgRovioAudioOutErrorDetail)
HUB_BG_ROVIO_ERROR_DETAIL(TBgRovioAudioInErrorDetail)
HUB_BG_ROVIO_ERROR_DETAIL(TBgRovioVideoErrorDetail)
#undef HUB_BG_ROVIO_ERROR_DETAIL

// A member's socket error: the exception's message, a line end and the detail's text; its error
// object is of type "GENERAL_CONNECTION" with the exception's class name and holds the detail.
class EBgRovioSocketComponent : public EComponentWithErrorObject {
 public:
  EBgRovioSocketComponent(const Exception& E, TBgRovioSocketErrorDetail* detail);
  RTL_EXCEPTION_BODY(EBgRovioSocketComponent, EComponentWithErrorObject)
};

#define HUB_BG_ROVIO_EXCEPTION(Name)                        \
  class Name : public EBgRovioSocketComponent {             \
   public:                                                  \
    using EBgRovioSocketComponent::EBgRovioSocketComponent; \
    RTL_EXCEPTION_BODY(Name, EBgRovioSocketComponent)       \
  };
HUB_BG_ROVIO_EXCEPTION(EBgRovioSendCommands)
HUB_BG_ROVIO_EXCEPTION(EBgRovioAudioOut)
HUB_BG_ROVIO_EXCEPTION(EBgRovioAudioIn)
HUB_BG_ROVIO_EXCEPTION(EBgRovioVideo)
#undef HUB_BG_ROVIO_EXCEPTION

using TBgRovioNotifyEvent = std::function<void(TObject* Sender, bool bIsBackgroundThread)>;
using TBgRovioBufferEvent = std::function<void(TObject* Sender, bool bIsBackgroundThread,
                                               const void* pBuffer, int32_t numBytes)>;

// What the four members share.
class TBgRovioSocketComponent : public TCCEClientSockDeluxeComp {
 public:
  RTL_CLASS_NAME(TBgRovioSocketComponent, TCCEClientSockDeluxeComp)
  explicit TBgRovioSocketComponent(TComponent* AOwner);
  ~TBgRovioSocketComponent() override;

  // Changing it makes the start time-out anew with the new seconds (stopped).
  int32_t timeOutSeconds() const { return timeOutSeconds_; }
  void setTimeOutSeconds(int32_t seconds);
  TBgRovioNotifyEvent OnConnected;
  TCCEClientIndyComp_OnBgException OnBgException;

  // The start time-out (not at design time).
  TTimeOutManager* timeOutManager() const { return timeOutManager_.get(); }
  bool timeOutFired() const { return timeOutFired_; }

  // The requesters that asked to start and to stop.
  IPtr<ITinySocketEasyInterface> startRequester();
  void setStartRequester(const IPtr<ITinySocketEasyInterface>& requester);
  IPtr<ITinySocketEasyInterface> stopRequester();
  void setStopRequester(const IPtr<ITinySocketEasyInterface>& requester);

  // The exception goes to OnBgException (bRaiseException preset to true); when the handler
  // leaves it true, the member's exception is raised with a detail named by the member's
  // socket-error text. An unassigned exception raises "(<member>.raiseSocketError) The exception
  // object is unassigned.".
  void raiseSocketError(const std::string& eventName, Exception* E);
  // The start time-out: marks it fired, closes the socket and raises the member's start
  // time-out text as an ETimeOut through raiseSocketError ("ourOnTimerCompleted").
  void ourOnTimerCompleted(TObject* Sender);

  // Queues the error for the start requester and posts message 1174; an unassigned error
  // raises "(<member>.sendErrorToRemoteClient) The error object is unassigned.".
  void sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject);
  // One queued item to the start requester, by kind: error objects by sendErrorToRemoteClient,
  // associative arrays by sendSimpleResult, other posted objects by their name; anything else
  // raises the member's "invalid" text. Without a start requester the item is dropped.
  void ProcessQueue() override;

  // Drops both requesters and closes the socket holder.
  void shutdown();

  virtual const TBgRovioMemberTexts& memberTexts() const = 0;

 protected:
  // The member's "invalid item" text of ProcessQueue.
  virtual std::string invalidQueueItemText() const;
  [[noreturn]] virtual void raiseMemberException(const Exception& E,
                                                 TBgRovioSocketErrorDetail* detail) = 0;
  virtual TBgRovioSocketErrorDetail* newErrorDetail(const std::string& name,
                                                    const std::string& eventName) = 0;

 private:
  void makeTimeOutManager();

  int32_t timeOutSeconds_ = 0;
  bool timeOutFired_ = false;
  std::unique_ptr<TTimeOutManager> timeOutManager_;
  std::mutex lock_;  // the requesters
  IPtr<ITinySocketEasyInterface> startRequester_;
  IPtr<ITinySocketEasyInterface> stopRequester_;
};

// A member raises its own exception with its own error detail.
template <class TMemberException, class TMemberErrorDetail>
class TBgRovioMember : public TBgRovioSocketComponent {
 public:
  using TBgRovioSocketComponent::TBgRovioSocketComponent;

 protected:
  [[noreturn]] void raiseMemberException(const Exception& E,
                                         TBgRovioSocketErrorDetail* detail) override {
    throw TMemberException(E, detail);
  }
  TBgRovioSocketErrorDetail* newErrorDetail(const std::string& name,
                                            const std::string& eventName) override {
    return new TMemberErrorDetail(name, Name(), 0, "(none)", eventName);
  }
};

using TBgRovioSendCommandsBase =
    TBgRovioMember<EBgRovioSendCommands, TBgRovioSendCommandsErrorDetail>;

class TBgRovioSendCommands : public TBgRovioSendCommandsBase {
 public:
  RTL_CLASS_NAME(TBgRovioSendCommands, TBgRovioSendCommandsBase)
  using TBgRovioSendCommandsBase::TBgRovioSendCommandsBase;

  TBgRovioNotifyEvent OnDisconnected;
  std::function<void(const std::string& theCommandName, const std::string& theCommandString)>
      OnCommandFinished;

  const TBgRovioMemberTexts& memberTexts() const override;

 protected:
  std::string invalidQueueItemText() const override;
};

// The audio members stream while their operation state is 4.
inline constexpr int32_t BG_ROVIO_OP_STATE_STREAMING = 4;

template <class TMemberException, class TMemberErrorDetail>
class TBgRovioAudioMember : public TBgRovioMember<TMemberException, TMemberErrorDetail> {
 public:
  using TBgRovioMember<TMemberException, TMemberErrorDetail>::TBgRovioMember;

  bool isAudioStreaming() const { return opState_ == BG_ROVIO_OP_STATE_STREAMING; }
  int32_t opState() const { return opState_; }

 private:
  int32_t opState_ = 0;  // no worker moves it in this system
};

using TBgRovioAudioOutBase = TBgRovioAudioMember<EBgRovioAudioOut, TBgRovioAudioOutErrorDetail>;

class TBgRovioAudioOut : public TBgRovioAudioOutBase {
 public:
  RTL_CLASS_NAME(TBgRovioAudioOut, TBgRovioAudioOutBase)
  using TBgRovioAudioOutBase::TBgRovioAudioOutBase;

  const TBgRovioMemberTexts& memberTexts() const override;
};

using TBgRovioAudioInBase = TBgRovioAudioMember<EBgRovioAudioIn, TBgRovioAudioInErrorDetail>;

class TBgRovioAudioIn : public TBgRovioAudioInBase {
 public:
  RTL_CLASS_NAME(TBgRovioAudioIn, TBgRovioAudioInBase)
  using TBgRovioAudioInBase::TBgRovioAudioInBase;

  TBgRovioBufferEvent OnAudioFrame;

  const TBgRovioMemberTexts& memberTexts() const override;
};

using TBgRovioVideoBase = TBgRovioMember<EBgRovioVideo, TBgRovioVideoErrorDetail>;

class TBgRovioVideo : public TBgRovioVideoBase {
 public:
  RTL_CLASS_NAME(TBgRovioVideo, TBgRovioVideoBase)
  using TBgRovioVideoBase::TBgRovioVideoBase;

  TBgRovioNotifyEvent OnHeader;
  TBgRovioBufferEvent OnJpegFrame;

  const TBgRovioMemberTexts& memberTexts() const override;
};
