/*
 * Holds the single program-wide repository of command details and keeps its items sorted by name
 * without regard to case. Start-up code must initialize it once before the getter is used, and
 * both functions raise when that order is broken.
 */
#include "robot/aux_command_details.h"

#include <algorithm>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {
IPtr<IAuxCommandDetailsRepository>& globalRepository() {
  // Created empty on the first call. The reference lets the initializer fill the same pointer that
  // the getter reads.
  static IPtr<IAuxCommandDetailsRepository> repository;
  return repository;
}
}  // namespace

TCommandDetailsAuxiliary::TCommandDetailsAuxiliary(const std::string& name, const std::string& type)
    : commandName(name), ccjType(type) {
  // An empty type raises the same message as an empty name. The row members start out null and are
  // not set here.
  if (name.empty() || type.empty())
    throw Exception("(TCommandDetailsAuxiliary.Create) The command name can not be empty.");
}

TCommandDetailsAuxiliary* TAuxCommandDetailsRepository::getItemByIndex(int index) {
  if (index < 0 || index >= getCount())
    throw Exception("(TAuxCommandDetailsRepository.getItemByIndex) Invalid index.");
  // The repository keeps ownership. The pointer stays good when later additions shift the list,
  // because only the owning pointers move.
  return items_[size_t(index)].get();
}

TCommandDetailsAuxiliary* TAuxCommandDetailsRepository::findByName(const std::string& name) {
  for (const auto& item : items_)
    if (AnsiSameText(item->commandName, name)) return item.get();
  return nullptr;
}

int TAuxCommandDetailsRepository::add(const std::string& name, const std::string& type) {
  if (findByName(name) != nullptr)
    throw Exception(
        "(TAuxCommandDetailsRepository.add) The following command name already exists in the "
        "repository:" +
        name);
  // Built before the list is touched, so an empty name or type raises with the repository
  // unchanged.
  auto item = std::make_unique<TCommandDetailsAuxiliary>(name, type);
  // The search relies on the list already being in this order, so commandName must not change
  // after insertion. Adding Beta to Alpha, Delta finds the place before Delta and returns 1. Delta
  // then moves to 2, so an index kept from an earlier add may no longer fit.
  const auto at = std::upper_bound(items_.begin(), items_.end(), name,
                                   [](const std::string& n, const auto& other) {
                                     return AnsiCompareText(n, other->commandName) < 0;
                                   });
  const auto inserted = items_.insert(at, std::move(item));
  return int(inserted - items_.begin());
}

IPtr<IAuxCommandDetailsRepository> initializeAuxCommandDetailsRepository() {
  if (globalRepository())
    throw Exception(
        "(initializeAuxCommandDetailsRepository) The global auxiliary command details object has "
        "already been initialized.");
  globalRepository() = new TAuxCommandDetailsRepository();
  return globalRepository();
}

IPtr<IAuxCommandDetailsRepository> getAuxCommandDetailsRepository() {
  if (!globalRepository())
    throw Exception(
        "(getAuxCommandDetailsRepository) The global auxiliary command details object was never "
        "initialized.");
  return globalRepository();
}
