// No secret goes back: a job whose substitution variables are the device configuration's holds
// the device password only in its local form; the masked form (the one logged and sent to a
// remote requester) holds it nowhere, whatever the kind, and neither does a job rebuilt from
// either form and written masked again. The pair's secret flag is the one mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "robot/ccj_from_package.h"
#include "robot/ccj_generic.h"
#include "robot/ccj_http.h"
#include "robot/ccj_package_builder.h"
#include "robot/ccj_pyscript.h"
#include "robot/custom_command_job_kinds.h"
#include "robot/internal_variables_delegate.h"
#include "robot/support/job_tables_fixture.h"

namespace {

using jobtables::kDevicePassword;

class JobSecrets : public jobtables::JobTables {
 protected:
  void SetUp() override {
    JobTables::SetUp();
    registerCustomCommandJobKinds(customCommandJobKinds());
  }

  IPtr<ICustomCommandJob> fromTables(const std::string& command,
                                     const std::vector<std::string>& parameters) {
    IPtr<ICCJPackageBuilder> builder(new TCCJPackageBuilder());
    return buildCCJFromPackage(*tables, *repository, builder->buildCCJPackage(command, parameters),
                               0, 0, "", "", "");
  }

  // The job with the device's variables: its masked text, a copy read from it and a copy read
  // from its local form hold no password when written masked; only the local form holds it.
  void expectOnlyTheLocalFormHoldsThePassword(ICustomCommandJob& job) {
    SCOPED_TRACE(job.getCustomCommandJobType());
    const std::string local = job.getObjectAsStringWithSecrets();
    const std::string masked = job.getObjectAsString();
    EXPECT_NE(local.find(kDevicePassword), std::string::npos);
    EXPECT_EQ(masked.find(kDevicePassword), std::string::npos);
    EXPECT_NE(masked.find(CCJ_SECRET_MASK), std::string::npos);
    EXPECT_EQ(job.getReport().find(kDevicePassword), std::string::npos);
    for (const std::string* text : {&masked, &local}) {
      IPtr<ICustomCommandJob> copy =
          createCustomCommandJobByType("decodeCCJFromMBE", job.getCustomCommandJobType());
      copy->setObjectFromString(*text);
      EXPECT_TRUE(copy->isSecretSubstitutionVariable("PASSWORD"));
      EXPECT_EQ(copy->getObjectAsString().find(kDevicePassword), std::string::npos);
    }
  }
};

}  // namespace

TEST_F(JobSecrets, EveryKindMasksTheDevicePassword) {
  const TSharedNameVariantPairArray device = deviceVariables();
  ASSERT_TRUE(isSecretDeviceConfigField("password"));
  // Built from the tables: the drive command and a program.
  IPtr<ICustomCommandJob> http = fromTables("move_forward", {"speed=3"});
  IPtr<ICustomCommandJob> program = fromTables("run_tool", {"level=1"});
  // Python and generic jobs are not made from these tables; made by hand they mask the same.
  IPtr<ICustomCommandJob> python(new TCustomCommandJob_pyscript(true, false, "wave", "x = 1"));
  IPtr<ICustomCommandJob> generic(new TCustomCommandJob_generic(
      "SET_VARIABLE", getGlobalInternalVariablesDelegate(), true, false));
  for (IPtr<ICustomCommandJob>* job : {&http, &program, &python, &generic}) {
    (*job)->setSubstitutionVariables(device);
    expectOnlyTheLocalFormHoldsThePassword(**job);
  }
  // The masking is of the texts: the job keeps the password to send.
  const TDynamicNameVariantPairArray& held = *http->getSubstitutionVariables();
  EXPECT_EQ(VarToStr(held[size_t(findNameVariantPair("PASSWORD", held, true))].value),
            kDevicePassword);
}

TEST_F(JobSecrets, TheHttpPasswordAndAUrlCredentialAreMasked) {
  IPtr<ICustomCommandJob> job = fromTables("move_forward", {"speed=3"});
  IPtr<ICustomCommandJob_http> http;
  ASSERT_TRUE(Supports<ICustomCommandJob_http>(job.get(), http));
  job->setSubstitutionVariables(deviceVariables());
  http->setUrl("http://admin:" + kDevicePassword + "@127.0.0.1:8080/rev.cgi");
  http->setPassword(kDevicePassword);
  expectOnlyTheLocalFormHoldsThePassword(*job);
  IPtr<ICustomCommandJob_http> copy;
  IPtr<ICustomCommandJob> read = createCustomCommandJobByType("decodeCCJFromMBE", "HTTP");
  read->setObjectFromString(job->getObjectAsString());
  ASSERT_TRUE(Supports<ICustomCommandJob_http>(read.get(), copy));
  EXPECT_EQ(copy->getUrl(), "http://admin:********@127.0.0.1:8080/rev.cgi");
  EXPECT_EQ(copy->getPassword(), "");
  EXPECT_EQ(http->getUrl(), "http://admin:" + kDevicePassword + "@127.0.0.1:8080/rev.cgi");
  EXPECT_NE(job->getReport().find("Url = http://admin:********@127.0.0.1:8080/rev.cgi\r\n"),
            std::string::npos);

  // Only a password is masked: a URL without one stays as it is.
  struct Case {
    const char* url;
    const char* masked;
  } cases[] = {
      {"http://admin:pw@host/rev.cgi", "http://admin:********@host/rev.cgi"},
      {"admin:pw@host:80/rev.cgi", "admin:********@host:80/rev.cgi"},
      {"http://ad:m/i?n@host/x", "http://ad:********@host/x"},  // odd bytes in it: all of it
      {"http://admin@host:80/rev.cgi", "http://admin@host:80/rev.cgi"},
      {"http://admin:@host/rev.cgi", "http://admin:@host/rev.cgi"},
      {"[$IP_ADDRESS$]:[$PORT_NUMBER$]/rev.cgi", "[$IP_ADDRESS$]:[$PORT_NUMBER$]/rev.cgi"},
      {"http://host:80/rev.cgi", "http://host:80/rev.cgi"},
  };
  for (const Case& c : cases) {
    http->setUrl(c.url);
    read->setObjectFromString(job->getObjectAsString());
    EXPECT_EQ(copy->getUrl(), c.masked) << c.url;
  }
}

TEST_F(JobSecrets, TheSecretFlagIsTheOneMark) {
  IPtr<ICustomCommandJob> job = createCustomCommandJobByType("test", "RUN_PROGRAM");
  auto pairs = std::make_shared<TDynamicNameVariantPairArray>(TDynamicNameVariantPairArray{
      {"IP_ADDRESS", Variant("127.0.0.1"), ""}, {"API_KEY", Variant("k\xE9y-42"), ""}});
  job->setSubstitutionVariables(pairs);
  EXPECT_FALSE(job->isSecretSubstitutionVariable("api_key"));
  EXPECT_NE(job->getObjectAsString().find("k\xE9y-42"), std::string::npos);
  // Marking sets the pair's flag (any case): no list of names beside it.
  job->markSecretSubstitutionVariable("api_key");
  EXPECT_TRUE((*pairs)[1].secret);
  EXPECT_FALSE((*pairs)[0].secret);
  EXPECT_TRUE(job->isSecretSubstitutionVariable("API_KEY"));
  EXPECT_EQ(job->getObjectAsString().find("k\xE9y-42"), std::string::npos);
  // New variables bring their own flags; a mark of a name that is not there marks nothing.
  job->setSubstitutionVariables(std::make_shared<TDynamicNameVariantPairArray>(
      TDynamicNameVariantPairArray{{"API_KEY", Variant("other"), ""}}));
  EXPECT_FALSE(job->isSecretSubstitutionVariable("API_KEY"));
  job->markSecretSubstitutionVariable("NOT_THERE");
  EXPECT_FALSE(job->isSecretSubstitutionVariable("NOT_THERE"));
  // A flagged input parameter or output variable is masked too.
  job->getInputParameters()->push_back({"token", Variant("t0ken"), ""});
  job->getInputParameters()->back().secret = true;
  job->getOutputVariables()->push_back({"answer", Variant("s3cret-answer"), ""});
  job->getOutputVariables()->back().secret = true;
  const std::string masked = job->getObjectAsString();
  EXPECT_EQ(masked.find("t0ken"), std::string::npos);
  EXPECT_EQ(masked.find("s3cret-answer"), std::string::npos);
  EXPECT_NE(job->getObjectAsStringWithSecrets().find("t0ken"), std::string::npos);
}
