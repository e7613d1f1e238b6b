#include "moviemaker/movie_job_arguments.h"

#include <array>

#include "foundation/settings/command_line_args.h"
#include "foundation/text/text_filters.h"
#include "media/movie_job_record.h"

void readMovieJobArguments(TMovieJobArguments& arguments) {
  arguments = TMovieJobArguments{};
  arguments.jobGiven = getCommandLineValue(CMD_LINE_PARAM_JOB, arguments.jobFileName);
  std::string value;
  if (getCommandLineValue(CMD_LINE_PARAM_NOEXIT, value))
    arguments.exitWhenDone = !stringToBoolean(value);
  if (getCommandLineValue(CMD_LINE_PARAM_EMAIL, value))
    arguments.deliveriesSuppressed = !stringToBoolean(value);
  if (getCommandLineValue(CMD_LINE_PARAM_EMAILADDRESS, value)) {
    // The address goes into the job's text field: one that does not fit is refused here, with
    // the field's own message.
    std::array<char, kJobTextFieldSize> field{};
    stringToCharArray_openarray_(value, field.data(), int(field.size()) - 1);
    arguments.emailAddressGiven = true;
    arguments.emailAddress = value;
  }
}
