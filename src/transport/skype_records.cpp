/*
 * Implements two records over TAssociativeArray: a contact whose nine fields exist from
 * construction, and a recording request whose fields appear as they are set. The recording request
 * keeps each tag list as one comma-separated text, split again on reading. Its name-value text and
 * loggable JSON are produced from a copy in which the secret fields are masked, while the getters
 * still read the stored values.
 */
#include "transport/skype_records.h"

#include <utility>

#include "rtl/sysutils.h"
#include "rtl/variant.h"
#include "transport/record_fields.h"

namespace {

constexpr int32_t kCapacity = 10;

// Cuts the text at commas, trims each piece and drops the blank ones, keeping order and
// duplicates. "work, , home," gives "work" and "home": the blank between the commas and the empty
// piece after the last one are skipped. An empty text gives an empty array.
TDynamicStringArray splitTags(const std::string& text) {
  TDynamicStringArray tags;
  size_t start = 0;
  // Start may equal the size, as after a trailing comma; substr is still valid there and gives an
  // empty piece.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string piece = Trim(std::string_view(text).substr(start, comma - start));
    if (!piece.empty()) tags.push_back(std::move(piece));
    // When no comma was left, comma equals the size, so this steps one past it and ends the loop.
    start = comma + 1;
  }
  return tags;
}

// Writes the tags as they are, with no quoting, so a tag must not contain a comma: "red, blue" as
// one tag would be read back by splitTags as two.
std::string joinTags(const TDynamicStringArray& tags) {
  std::string text;
  for (size_t i = 0; i < tags.size(); ++i) {
    // The comma goes before every tag but the first, so one tag gives no comma and an empty array
    // gives an empty text.
    if (i > 0) text += ',';
    text += tags[i];
  }
  return text;
}

// Makes sure adopted pairs carry a class name. If one is present the pairs are returned unchanged,
// even when it names another class; otherwise the name goes in as the first entry and the rest
// keep their order. An empty array comes back with that one entry.
TDynamicNameVariantPairArray withClassName(TDynamicNameVariantPairArray pairs) {
  for (const TNameVariantPair& p : pairs)
    if (isSelfClassNameField(p.name)) return pairs;
  pairs.insert(pairs.begin(),
               TNameVariantPair{AA_SELF_CLASS_NAME, Variant("TStartRecordingReelwright"), ""});
  return pairs;
}

}  // namespace

// ---------------- TSkypeContact ----------------

TSkypeContact::TSkypeContact() : TAssociativeArray("TSkypeContact", true, kCapacity, false) {
  // Creates the fields that the setters below later write with setVariable, as this record has
  // strict names. SKC_CAN_LEAVE_VOICE_MAIL starts as empty text like the others, so set it before
  // reading it as a Boolean.
  for (const char* name :
       {SKC_SKYPE_NAME, SKC_FULL_NAME, SKC_HOME, SKC_OFFICE, SKC_MOBILE, SKC_ONLINE_STATUS,
        SKC_DISPLAY_NAME, SKC_CAN_LEAVE_VOICE_MAIL, SKC_MOOD_MESSAGE})
    addOrReplaceVariable(name, std::string());
}

std::string TSkypeContact::getSkypeName() { return recordText(*this, SKC_SKYPE_NAME); }
void TSkypeContact::setSkypeName(const std::string& value) { setVariable(SKC_SKYPE_NAME, value); }
std::string TSkypeContact::getFullName() { return recordText(*this, SKC_FULL_NAME); }
void TSkypeContact::setFullName(const std::string& value) { setVariable(SKC_FULL_NAME, value); }
std::string TSkypeContact::getHome() { return recordText(*this, SKC_HOME); }
void TSkypeContact::setHome(const std::string& value) { setVariable(SKC_HOME, value); }
std::string TSkypeContact::getOffice() { return recordText(*this, SKC_OFFICE); }
void TSkypeContact::setOffice(const std::string& value) { setVariable(SKC_OFFICE, value); }
std::string TSkypeContact::getMobile() { return recordText(*this, SKC_MOBILE); }
void TSkypeContact::setMobile(const std::string& value) { setVariable(SKC_MOBILE, value); }
std::string TSkypeContact::getOnlineStatus() { return recordText(*this, SKC_ONLINE_STATUS); }
void TSkypeContact::setOnlineStatus(const std::string& value) {
  setVariable(SKC_ONLINE_STATUS, value);
}
std::string TSkypeContact::getDisplayName() { return recordText(*this, SKC_DISPLAY_NAME); }
void TSkypeContact::setDisplayName(const std::string& value) {
  setVariable(SKC_DISPLAY_NAME, value);
}
bool TSkypeContact::getCanLeaveVoiceMail() {
  return recordBoolean(*this, SKC_CAN_LEAVE_VOICE_MAIL);
}
void TSkypeContact::setCanLeaveVoiceMail(bool value) {
  setVariable(SKC_CAN_LEAVE_VOICE_MAIL, value);
}
std::string TSkypeContact::getMoodMessage() { return recordText(*this, SKC_MOOD_MESSAGE); }
void TSkypeContact::setMoodMessage(const std::string& value) {
  setVariable(SKC_MOOD_MESSAGE, value);
}

// ---------------- TStartRecordingReelwright ----------------

bool isStartRecordingSecretField(std::string_view name) {
  // The one list of names that maskedPairs hides. A new secret field must be added here, or its
  // value will appear in the text and JSON output.
  return name == SRR_OAUTH_USER_ID || name == SRR_OAUTH_TOKEN || name == SRR_OAUTH_VERIFIER;
}

// Made with strict names off (the same record as strict construction with them switched off).
TStartRecordingReelwright::TStartRecordingReelwright()
    : TAssociativeArray("TStartRecordingReelwright", false, kCapacity, false) {}

// The class name has to be settled before the base takes the pairs, so withClassName runs inside
// the initializer.
TStartRecordingReelwright::TStartRecordingReelwright(TDynamicNameVariantPairArray pairs)
    : TAssociativeArray(withClassName(std::move(pairs))) {}

bool TStartRecordingReelwright::getEmailDeliveryRequested() {
  return recordBoolean(*this, SRR_EMAIL_DELIVERY_REQUESTED);
}
// The fresh constructor creates none of the delivery fields, so this setter and those below use
// add-or-replace: the first call creates the field and later calls overwrite it.
void TStartRecordingReelwright::setEmailDeliveryRequested(bool value) {
  addOrReplaceVariable(SRR_EMAIL_DELIVERY_REQUESTED, value);
}
std::string TStartRecordingReelwright::getDestEmailAddress() {
  return recordText(*this, SRR_DEST_EMAIL_ADDRESS);
}
void TStartRecordingReelwright::setDestEmailAddress(const std::string& value) {
  addOrReplaceVariable(SRR_DEST_EMAIL_ADDRESS, value);
}
bool TStartRecordingReelwright::getEvernoteDelivery() {
  return recordBoolean(*this, SRR_EVERNOTE_DELIVERY);
}
void TStartRecordingReelwright::setEvernoteDelivery(bool value) {
  addOrReplaceVariable(SRR_EVERNOTE_DELIVERY, value);
}
std::string TStartRecordingReelwright::getEvernoteNotebook() {
  return recordText(*this, SRR_EVERNOTE_NOTEBOOK);
}
void TStartRecordingReelwright::setEvernoteNotebook(const std::string& value) {
  addOrReplaceVariable(SRR_EVERNOTE_NOTEBOOK, value);
}
// What comes back can differ from what was set: " a ", "" and "b" are stored as " a ,,b" and read
// back as "a" and "b".
TDynamicStringArray TStartRecordingReelwright::getEvernoteTags() {
  return splitTags(recordText(*this, SRR_EVERNOTE_TAGS));
}
void TStartRecordingReelwright::setEvernoteTags(const TDynamicStringArray& value) {
  addOrReplaceVariable(SRR_EVERNOTE_TAGS, joinTags(value));
}
TDynamicStringArray TStartRecordingReelwright::getEvernoteOrphanTags() {
  return splitTags(recordText(*this, SRR_EVERNOTE_ORPHAN_TAGS));
}
// Same comma format as setEvernoteTags but a field of its own, so setting one list leaves the
// other alone.
void TStartRecordingReelwright::setEvernoteOrphanTags(const TDynamicStringArray& value) {
  addOrReplaceVariable(SRR_EVERNOTE_ORPHAN_TAGS, joinTags(value));
}
std::string TStartRecordingReelwright::getEvernoteComment() {
  return recordText(*this, SRR_EVERNOTE_COMMENT);
}
void TStartRecordingReelwright::setEvernoteComment(const std::string& value) {
  addOrReplaceVariable(SRR_EVERNOTE_COMMENT, value);
}
std::string TStartRecordingReelwright::getDestSkypeHandle() {
  return recordText(*this, SRR_DEST_SKYPE_HANDLE);
}
void TStartRecordingReelwright::setDestSkypeHandle(const std::string& value) {
  addOrReplaceVariable(SRR_DEST_SKYPE_HANDLE, value);
}
int32_t TStartRecordingReelwright::getUserStatus() { return recordInteger(*this, SRR_USER_STATUS); }
void TStartRecordingReelwright::setUserStatus(int32_t value) {
  addOrReplaceVariable(SRR_USER_STATUS, value);
}
std::string TStartRecordingReelwright::getOAuthUserID() {
  return recordText(*this, SRR_OAUTH_USER_ID);
}
void TStartRecordingReelwright::setOAuthUserID(const std::string& value) {
  addOrReplaceVariable(SRR_OAUTH_USER_ID, value);
}
std::string TStartRecordingReelwright::getOAuthToken() {
  return recordText(*this, SRR_OAUTH_TOKEN);
}
void TStartRecordingReelwright::setOAuthToken(const std::string& value) {
  addOrReplaceVariable(SRR_OAUTH_TOKEN, value);
}
std::string TStartRecordingReelwright::getOAuthVerifier() {
  return recordText(*this, SRR_OAUTH_VERIFIER);
}
void TStartRecordingReelwright::setOAuthVerifier(const std::string& value) {
  addOrReplaceVariable(SRR_OAUTH_VERIFIER, value);
}
bool TStartRecordingReelwright::getFtpDeliveryRequested() {
  return recordBoolean(*this, SRR_FTP_DELIVERY_REQUESTED);
}
void TStartRecordingReelwright::setFtpDeliveryRequested(bool value) {
  addOrReplaceVariable(SRR_FTP_DELIVERY_REQUESTED, value);
}

// Works on a copy of the pairs, so the record keeps its real values. Only the value is replaced:
// the field name stays visible, and an empty secret is masked too, since the value is not looked
// at.
TDynamicNameVariantPairArray TStartRecordingReelwright::maskedPairs() {
  TDynamicNameVariantPairArray pairs;
  getNameVariantPairsCopy(pairs);
  for (TNameVariantPair& p : pairs)
    if (isStartRecordingSecretField(p.name)) p.value = Variant(SRR_SECRET_MASK);
  return pairs;
}

// The temporary must be a plain TAssociativeArray; a TStartRecordingReelwright here would call
// this same method again without end. The IPtr releases it on return, after the text has been
// written.
void TStartRecordingReelwright::toNameValueText(std::string& text) {
  IPtr<IAssociativeArray> masked(new TAssociativeArray(maskedPairs()));
  masked->toNameValueText(text);
}

// Same route as toNameValueText, but the masked copy is written as JSON. Use this one when the
// record goes to a log.
void TStartRecordingReelwright::getLoggableJson(std::string& text) {
  IPtr<IAssociativeArray> masked(new TAssociativeArray(maskedPairs()));
  masked->getObjectAsJson(text);
}
