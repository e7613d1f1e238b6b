// The robot's status reply, parsed into a report. A parsed report answers its tests (or raises
// for a field it lacks) and travels as record text to an equal copy.
#include <cstdint>

#include "fuzz_support.h"
#include "transport/rovio_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IPtr<IRovioReport> report;
  if (fuzz::raises([&] { report = IPtr<IRovioReport>(new TRovioReport(text)); })) return 0;
  fuzz::raises([&] { rovioReportIsHomePositionSet(*report); });
  fuzz::raises([&] { rovioReportIsObstacleDetected(*report); });
  fuzz::raises([&] { rovioReportIsIRActive(*report); });
  fuzz::raises([&] { rovioReportIsDocked(*report); });
  fuzz::raises([&] { rovioReportChargingStatusText(*report); });
  fuzz::raises([&] { rovioReportIsAdministrator(*report); });

  std::string nvp2;
  if (fuzz::raises([&] { report->getAsNvp2String(nvp2); })) return 0;  // refused, and said so
  IPtr<IAssociativeArray> received(new TAssociativeArray(true, 10, false));
  received->setFromNvp2String(nvp2);
  IPtr<IRovioReport> copy(new TRovioReport(received));
  fuzz::require(copy->isEqual(IPtr<IAssociativeArray>(report)),
                "a report travels to an equal copy");
  return 0;
}
