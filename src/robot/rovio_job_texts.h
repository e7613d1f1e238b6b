#pragma once
// The texts an HTTP job becomes when it is sent to the robot: the URL with the job's
// substitution variables filled in, and the command string (the request body). A value is data:
// "[$name$]" references are filled in only in the URL and in parameter values that are the
// command definition's own text (the pair's isTemplate), and every name and value of the body is
// URL-encoded, so a value holding "&" or "[$PASSWORD$]" reaches the robot as the literal data of
// its one parameter. The masked forms, for logs and screens, show the value of every secret
// substitution variable as SECRET_VALUE_MASK.
//
// Pure functions of the job; any thread that holds the job.
#include <string>

#include "robot/ccj_http.h"

// The job's URL, trimmed, with its substitution variables filled in.
std::string rovioJobUrl(ICustomCommandJob_http& job, bool masked);
// The input parameters as name=value joined by "&" (no leading "?"). A Null value raises
// "(nameVariantPairArrayToCommandLineToUrlArguments) The following field is a NULL variant: ".
std::string rovioJobCommandString(ICustomCommandJob& job, bool masked);
