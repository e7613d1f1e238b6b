#pragma once
// TRegExpr_ParseHTTPReply: reads the status code and status text from an HTTP reply's status
// line. It keeps the values of the last parse that succeeded; a failed parse never changes them.
//
// Threads: one thread at a time; it does not lock.
#include <cstdint>
#include <string>

#include "rtl/interfaces.h"

class TRegExprHolder;

class IRegExpr_ParseHTTPReply : public virtual IInterface {
 public:
  RTL_INTERFACE(IRegExpr_ParseHTTPReply, "{89B6BA0F-391F-4718-B808-5317592F7221}")
  // Both raise until some parse has succeeded.
  virtual int32_t getStatusCode() = 0;
  virtual std::string getStatus() = 0;
  // The last parse succeeded.
  virtual bool isValid() = 0;
  // An empty (trimmed) reply raises; a reply without a line end after its reason fails.
  virtual bool parse(const std::string& reply) = 0;
};

class TRegExpr_ParseHTTPReply : public TInterfacedObject, public virtual IRegExpr_ParseHTTPReply {
 public:
  TRegExpr_ParseHTTPReply();

  int32_t getStatusCode() override;
  std::string getStatus() override;
  bool isValid() override { return isValid_; }
  bool parse(const std::string& reply) override;

 protected:
  ~TRegExpr_ParseHTTPReply() override;

 private:
  int32_t statusCode_ = 0;
  std::string status_;
  bool isValid_ = false;
  bool parsedOnce_ = false;
  IPtr<TRegExprHolder> pattern_;
};

IPtr<IRegExpr_ParseHTTPReply> newRegExprParseHTTPReply();
