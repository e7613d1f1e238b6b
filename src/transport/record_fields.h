#pragma once
// Typed field access shared by the record classes: a getter reads the named variable and
// converts it (a failed conversion raises the Variant conversion error; an absent field under
// strict names raises EAA_VariableNotFound).
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/records/associative_array.h"

inline Variant recordField(IAssociativeArray& record, std::string_view name) {
  Variant value;
  record.getVariable(name, value);
  return value;
}
inline std::string recordText(IAssociativeArray& record, std::string_view name) {
  return recordField(record, name).AsString();
}
inline bool recordBoolean(IAssociativeArray& record, std::string_view name) {
  return recordField(record, name).AsBoolean();
}
inline int32_t recordInteger(IAssociativeArray& record, std::string_view name) {
  return recordField(record, name).AsInteger();
}
