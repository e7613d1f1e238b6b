/*
 * Builds byte-exact reference texts for run-program, HTTP, Python and generic jobs as shared
 * string constants, the HTTP job twice, once with its password masked. Each text opens with a
 * version stamp and one element named after the job class, whose common fields come first and
 * whose own fields, if it has any, follow the key fields. The constants are joined from raw
 * literals, with the two small helpers supplying the compaction bytes between them. Because the
 * common block is spelled out in every constant, a change to a shared field has to be made in all
 * five.
 */
#pragma once
// Job texts of every kind, written from the rules of the job text: the fields in their fixed
// order, each element quoted once more at every level, every name/value and name/variant package
// compacted. The jobs they stand for are built in custom_command_job_test.cpp.
#include <string>

// A compaction code, and one that was compacted inside an already compacted value.
inline std::string C(int n) { return std::string{'\xFF', char(n)}; }
// D(12) yields the bytes FF FF 0C where C(12) yields FF 0C: the second pass puts one more FF
// before a code already there. The braces matter, since in C parentheses would take the first byte
// as a repeat count. These bytes are joined in by calls because a raw literal does not interpret
// \x escapes.
inline std::string D(int n) { return std::string{'\xFF', '\xFF', char(n)}; }

// Backslashes are literal here, and a quote gains one per enclosing level rather than doubling:
// the job's value opens with ", FRepeatCount's with \", the statistics element's with \\" and its
// fields' with \\\". So \\\"\\\"\\"\" after FMasterJobThatSpawnedUsID is an empty value, then the
// end of the statistics element, then the end of its field. Backslashes in the file name stay
// single. The leading std::string() is needed because two literals cannot be added, and pieces
// join without a gap, even in the middle of a name.
inline const std::string kRunProgramText =
    std::string() + R"~(versionStamp:"1.1",TCustomCommandJob_runpgm:"FRepeatCount:\"0\",)~" +
    R"~(FIsMasterScriptJob:\"false\",FCallsOtherKinetroveCommands:\"false\",)~" +
    R"~(FJobID:\"{JOB-1}\",)~" +
    R"~(FCustomCommandJobStatistics:\"TCustomCommandJobStatistics:\\"FIDOfThreadThatRanTh)~" +
    R"~(eJob:\\\"(Not set yet.)\\\",FStartTime:\\\"1899/12/30 00:00:00:000\\\",)~" +
    R"~(FEndTime:\\\"1899/12/30 00:00:00:000\\\",)~" +
    R"~(FMasterJobThatSpawnedUsID:\\\"\\\"\\"\",FAryInputParameters:\"\",)~" +
    R"~(FAryOutputVariables:\"\",FArySubstitutionVariables:\"\",)~" +
    R"~(FRunCommandFrameWindowHandle:\"0\",FTimeOutSeconds:\"0\",)~" +
    R"~(FResponseErrorMessage:\"\",FResponseErrorOccurred:\"false\",)~" +
    R"~(FResponseTimeOutOccurred:\"false\",FResponseJobSuccessfullyAborted:\"false\",)~" +
    R"~(FCustomCommandJobKeyFields:\"threadIdWhoCreatedMe:\\"7\\",)~" +
    R"~(authorDisplayAsName:\\"AUTHOR_NAME_NULL\\",robotName:\\"ROVIO_V1\\",)~" +
    R"~(scriptName:\\"SCRIPT_NAME_NULL\\",commandName:\\"runIt\\",)~" +
    R"~(commandBlockName:\\"COMMAND_BLOCK_NAME_NULL\\"\",)~" +
    R"~(FApplicationFileName:\"C:\tools\run.exe\",FResponseOutputCaptured:\"ok\",)~" +
    R"~(FResponseErrorOutputCaptured:\"\",FResponseExitCode:\"3\"")~";
// Each array element repeats the D(16) key, so the two substitution variables are two such
// elements parted by a comma. The code in angle brackets goes with the value and must match in
// both brackets: 5 around the input parameter, 12 around both variables. FUrl keeps its
// [$IP_ADDRESS$] reference although the job carries that variable, and the CR LF in the response
// document stands unescaped, added outside the raw literals because they would keep \r as two
// characters.
inline const std::string kHttpLocalText =
    std::string() + R"~(versionStamp:"1.1",TCustomCommandJob_http:"FRepeatCount:\"-1\",)~" +
    R"~(FIsMasterScriptJob:\"false\",FCallsOtherKinetroveCommands:\"true\",)~" +
    R"~(FJobID:\"{JOB-2}\",)~" +
    R"~(FCustomCommandJobStatistics:\"TCustomCommandJobStatistics:\\"FIDOfThreadThatRanTh)~" +
    R"~(eJob:\\\"T-42\\\",FStartTime:\\\"2026/03/04 05:06:07:089\\\",)~" +
    R"~(FEndTime:\\\"2026/03/04 05:06:08:100\\\",)~" +
    R"~(FMasterJobThatSpawnedUsID:\\\"{MASTER-1}\\\"\\"\",FAryInputParameters:\")~" + D(16) +
    R"~(:\\")~" + D(13) + R"~(:\\\"speed\\\",)~" + D(14) + R"~(:\\\"<)~" + D(5) + R"~(>5</)~" +
    D(5) + R"~(>\\\",)~" + D(15) +
    R"~(:\\\"\\\"\\"\",FAryOutputVariables:\"\",FArySubstitutionVariables:\")~" + D(16) +
    R"~(:\\")~" + D(13) + R"~(:\\\"IP_ADDRESS\\\",)~" + D(14) + R"~(:\\\"<)~" + D(12) +
    R"~(>192.168.1.5</)~" + D(12) + R"~(>\\\",)~" + D(15) + R"~(:\\\"\\\"\\",)~" + D(16) +
    R"~(:\\")~" + D(13) + R"~(:\\\"PASSWORD\\\",)~" + D(14) + R"~(:\\\"<)~" + D(12) +
    R"~(>s3cret</)~" + D(12) + R"~(>\\\",)~" + D(15) +
    R"~(:\\\"\\\"\\"\",FRunCommandFrameWindowHandle:\"0\",FTimeOutSeconds:\"0\",)~" +
    R"~(FResponseErrorMessage:\"\",FResponseErrorOccurred:\"false\",)~" +
    R"~(FResponseTimeOutOccurred:\"false\",FResponseJobSuccessfullyAborted:\"false\",)~" +
    R"~(FCustomCommandJobKeyFields:\"threadIdWhoCreatedMe:\\"-1\\",)~" +
    R"~(authorDisplayAsName:\\"AUTHOR_NAME_NULL\\",robotName:\\"ROVIO_V1\\",)~" +
    R"~(scriptName:\\"SCRIPT_NAME_NULL\\",commandName:\\"forward\\",)~" +
    R"~(commandBlockName:\\"COMMAND_BLOCK_NAME_NULL\\"\",)~" +
    R"~(FUrl:\"http://[$IP_ADDRESS$]/rev.cgi\",FRequestType:\"POST\",)~" +
    R"~(FUserName:\"admin\",FPassword:\"s3cret\",FResponseDocument:\"Cmd = nav)~" + "\r" + "\n" +
    R"~(responses = 0\",FResponseStatusCode:\"200\"")~";
// Differs from kHttpLocalText in two places only, the value of the PASSWORD variable and
// FPassword; the user name and the other variable stay readable. Eight asterisks replace a
// six-character value, so the mask does not follow its length, and the 12 codes around the
// variable's value remain. Any other edit belongs in both texts.
inline const std::string kHttpMaskedText =
    std::string() + R"~(versionStamp:"1.1",TCustomCommandJob_http:"FRepeatCount:\"-1\",)~" +
    R"~(FIsMasterScriptJob:\"false\",FCallsOtherKinetroveCommands:\"true\",)~" +
    R"~(FJobID:\"{JOB-2}\",)~" +
    R"~(FCustomCommandJobStatistics:\"TCustomCommandJobStatistics:\\"FIDOfThreadThatRanTh)~" +
    R"~(eJob:\\\"T-42\\\",FStartTime:\\\"2026/03/04 05:06:07:089\\\",)~" +
    R"~(FEndTime:\\\"2026/03/04 05:06:08:100\\\",)~" +
    R"~(FMasterJobThatSpawnedUsID:\\\"{MASTER-1}\\\"\\"\",FAryInputParameters:\")~" + D(16) +
    R"~(:\\")~" + D(13) + R"~(:\\\"speed\\\",)~" + D(14) + R"~(:\\\"<)~" + D(5) + R"~(>5</)~" +
    D(5) + R"~(>\\\",)~" + D(15) +
    R"~(:\\\"\\\"\\"\",FAryOutputVariables:\"\",FArySubstitutionVariables:\")~" + D(16) +
    R"~(:\\")~" + D(13) + R"~(:\\\"IP_ADDRESS\\\",)~" + D(14) + R"~(:\\\"<)~" + D(12) +
    R"~(>192.168.1.5</)~" + D(12) + R"~(>\\\",)~" + D(15) + R"~(:\\\"\\\"\\",)~" + D(16) +
    R"~(:\\")~" + D(13) + R"~(:\\\"PASSWORD\\\",)~" + D(14) + R"~(:\\\"<)~" + D(12) +
    R"~(>********</)~" + D(12) + R"~(>\\\",)~" + D(15) +
    R"~(:\\\"\\\"\\"\",FRunCommandFrameWindowHandle:\"0\",FTimeOutSeconds:\"0\",)~" +
    R"~(FResponseErrorMessage:\"\",FResponseErrorOccurred:\"false\",)~" +
    R"~(FResponseTimeOutOccurred:\"false\",FResponseJobSuccessfullyAborted:\"false\",)~" +
    R"~(FCustomCommandJobKeyFields:\"threadIdWhoCreatedMe:\\"-1\\",)~" +
    R"~(authorDisplayAsName:\\"AUTHOR_NAME_NULL\\",robotName:\\"ROVIO_V1\\",)~" +
    R"~(scriptName:\\"SCRIPT_NAME_NULL\\",commandName:\\"forward\\",)~" +
    R"~(commandBlockName:\\"COMMAND_BLOCK_NAME_NULL\\"\",)~" +
    R"~(FUrl:\"http://[$IP_ADDRESS$]/rev.cgi\",FRequestType:\"POST\",)~" +
    R"~(FUserName:\"admin\",FPassword:\"********\",FResponseDocument:\"Cmd = nav)~" + "\r" + "\n" +
    R"~(responses = 0\",FResponseStatusCode:\"200\"")~";
// The script's own quotes around <hi> sit inside two quoted levels and so carry two backslashes,
// while its angle brackets stay as they are. The exception string lies directly in the job's
// package and takes the single-pass C(13); the output variable, packed one level deeper, takes D
// codes. Its value is True with a capital, unlike the lower-case true and false of the job's own
// flags.
inline const std::string kPythonText =
    std::string() + R"~(versionStamp:"1.1",TCustomCommandJob_pyscript:"FRepeatCount:\"2\",)~" +
    R"~(FIsMasterScriptJob:\"true\",FCallsOtherKinetroveCommands:\"true\",)~" +
    R"~(FJobID:\"{JOB-3}\",)~" +
    R"~(FCustomCommandJobStatistics:\"TCustomCommandJobStatistics:\\"FIDOfThreadThatRanTh)~" +
    R"~(eJob:\\\"(Not set yet.)\\\",FStartTime:\\\"1899/12/30 00:00:00:000\\\",)~" +
    R"~(FEndTime:\\\"1899/12/30 00:00:00:000\\\",)~" +
    R"~(FMasterJobThatSpawnedUsID:\\\"\\\"\\"\",FAryInputParameters:\"\",)~" +
    R"~(FAryOutputVariables:\")~" + D(16) + R"~(:\\")~" + D(13) + R"~(:\\\"result\\\",)~" + D(14) +
    R"~(:\\\"<)~" + D(3) + R"~(>True</)~" + D(3) + R"~(>\\\",)~" + D(15) +
    R"~(:\\\"\\\"\\"\",FArySubstitutionVariables:\"\",)~" +
    R"~(FRunCommandFrameWindowHandle:\"0\",FTimeOutSeconds:\"30\",)~" +
    R"~(FResponseErrorMessage:\"\",FResponseErrorOccurred:\"true\",)~" +
    R"~(FResponseTimeOutOccurred:\"false\",FResponseJobSuccessfullyAborted:\"false\",)~" +
    R"~(FCustomCommandJobKeyFields:\"threadIdWhoCreatedMe:\\"12\\",)~" +
    R"~(authorDisplayAsName:\\"ada\\",robotName:\\"ROVIO_V1\\",)~" +
    R"~(scriptName:\\"square.py\\",commandName:\\"drive_square\\",)~" +
    R"~(commandBlockName:\\"main\\"\",FModuleName:\"drive_square\",)~" +
    R"~(FPythonScript:\"print(\\"<hi>\\"))~" + "\r" + "\n" +
    R"~(x = 1\",FNotificationWindowHandle:\"4660\",FCustomMemoForPythonOutput:\"0\",)~" +
    R"~(FResponseExceptionClassName:\"NameError\",FResponseExceptionVariableName:\"y\",)~" +
    R"~(FResponseExceptionType:\"NameError\",)~" +
    R"~(FResponseExceptionTypeExtended:\"Undefined Variable\",)~" +
    R"~(FResponsePythonExceptionString:\")~" + C(13) +
    R"~( 'y' is not defined\",FResponsePythonExceptionLineNumber:\"2\"")~";
// The stamp is "1" here, not the "1.1" of the other texts. With no fields of its own, the job ends
// at the key fields: \\"\\"\"" is the empty commandBlockName, then the close of the key fields,
// then that of the job. Empty author, script and block names are still written out, not dropped.
inline const std::string kGenericText =
    std::string() + R"~(versionStamp:"1",TCustomCommandJob_generic:"FRepeatCount:\"0\",)~" +
    R"~(FIsMasterScriptJob:\"true\",FCallsOtherKinetroveCommands:\"true\",)~" +
    R"~(FJobID:\"{JOB-4}\",)~" +
    R"~(FCustomCommandJobStatistics:\"TCustomCommandJobStatistics:\\"FIDOfThreadThatRanTh)~" +
    R"~(eJob:\\\"(Not set yet.)\\\",FStartTime:\\\"1899/12/30 00:00:00:000\\\",)~" +
    R"~(FEndTime:\\\"1899/12/30 00:00:00:000\\\",)~" +
    R"~(FMasterJobThatSpawnedUsID:\\\"\\\"\\"\",FAryInputParameters:\"\",)~" +
    R"~(FAryOutputVariables:\"\",FArySubstitutionVariables:\"\",)~" +
    R"~(FRunCommandFrameWindowHandle:\"0\",FTimeOutSeconds:\"5\",)~" +
    R"~(FResponseErrorMessage:\"No such variable\",FResponseErrorOccurred:\"true\",)~" +
    R"~(FResponseTimeOutOccurred:\"false\",FResponseJobSuccessfullyAborted:\"false\",)~" +
    R"~(FCustomCommandJobKeyFields:\"threadIdWhoCreatedMe:\\"0\\",)~" +
    R"~(authorDisplayAsName:\\"\\",robotName:\\"ROVIO_V1\\",scriptName:\\"\\",)~" +
    R"~(commandName:\\"setSpeed\\",commandBlockName:\\"\\"\"")~";
