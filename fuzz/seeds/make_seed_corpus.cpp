// Writes the seed corpus of every fuzz target: the records, frames and texts of the tests'
// golden fixtures, made with the project's own encoders. Run from the source root:
//   build-asan/fuzz/make_seed_corpus fuzz/corpus
// Output is deterministic except for GUIDs that the records make; it is committed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/pipes_primitives.h"
#include "foundation/records/variant_conversion.h"
#include "foundation/text/pipe_cipher.h"
#include "transport/ccj_records.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipes.h"
#include "transport/simple_results.h"
#include "webui/websocket.h"

namespace {

std::filesystem::path root;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::filesystem::path dir = root / target;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

const std::string FF = "\xFF";

std::vector<std::pair<std::string, Variant>> sampleValues() {
  return {{"empty", Variant()},
          {"null", Null()},
          {"integer", Variant(7)},
          {"negative", Variant(-2147483647 - 1)},
          {"smallint", VarAsType(Variant(-12), varSmallint)},
          {"byte", VarAsType(Variant(200), varByte)},
          {"word", VarAsType(Variant(65535), varWord)},
          {"int64", Variant(static_cast<long long>(9000000000LL))},
          {"uint64", Variant(static_cast<unsigned long long>(18446744073709551615ULL))},
          {"double", Variant(0.125)},
          {"single", VarAsType(Variant(1.5), varSingle)},
          {"currency", VarAsType(Variant(12.3456), varCurrency)},
          {"date", VarFromDateTime(EncodeDateTime(2026, 12, 17, 1, 2, 3, 456))},
          {"boolean", Variant(true)},
          {"error", VarAsError(5)},
          {"string", Variant("<x>\"y\",z \xE9\xFF")},
          {"array", VarArrayOf({Variant("x"), Variant(2), VarArrayOf({Variant(true)})})}};
}

// A frame's content: the frame without its start tag, length field and end tag.
std::string contentOf(const std::string& frame) { return frame.substr(60, frame.size() - 101); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus <corpus folder>\n");
    return 2;
  }
  root = argv[1];

  // Variant texts.
  for (const auto& [name, value] : sampleValues()) seed("variant_text_fuzz", name, Var2XML(value));

  // Name/variant packages: the golden record of the tests and one pair per sample value.
  const TDynamicNameVariantPairArray golden = {{"SkypeName", Variant("<x>\"y\",z"), ""},
                                               {"k", Variant(7), FF}};
  seed("nvp2_fuzz", "golden", encode_nvp2(golden));
  TDynamicNameVariantPairArray all;
  for (const auto& [name, value] : sampleValues()) all.push_back({name, value, "mask"});
  seed("nvp2_fuzz", "all_types", encode_nvp2(all));
  seed("nvp2_fuzz", "uncompacted", inflateString(encode_nvp2(all)));

  // Name/value packages.
  seed("nvp_fuzz", "golden", encode_nvp({{"FullName", "a\"b"}, {"Home", FF}}));
  seed("nvp_fuzz", "plain", encode_nvp({{"a", "1"}, {"b", "x,y"}, {"", ""}}));

  // JSON: the tests' nested record and reader text.
  {
    IPtr<IAssociativeArray> grand(new TAssociativeArray(true, 10, false));
    grand->addOrReplaceVariable("deep", "bottom \"quoted\"");
    IPtr<IAssociativeArray> child(new TAssociativeArray(true, 10, false));
    child->addOrReplaceVariable("n", -17);
    child->addOrReplaceVariable("grand", grand);
    IPtr<IAssociativeArray> a(new TAssociativeArray(true, 10, false));
    a->addOrReplaceVariable("text", "a\\b\t\"c\" [x] {y}: /");
    a->addOrReplaceVariable("int", 2147483647);
    a->addOrReplaceVariable("frac", 0.125);
    a->addOrReplaceVariable("flag", true);
    a->addOrReplaceVariable("nothing", Null());
    a->addOrReplaceVariable("list", VarArrayOf({"x", "y"}));
    a->addOrReplaceVariable("child", child);
    std::string text;
    a->getObjectAsJson(text);
    seed("json_fuzz", "nested", text);
    seed("json_fuzz", "reader",
         "{\"n\":1,\"big\":9000000000,\"f\":0.5,\"s\":\"t\",\"b\":false,\"z\":null,"
         "\"m\":\"varNull(61195F56-16CF-463D-A064-4A860065C05C)\",\"l\":[1,\"a\"],"
         "\"u\":\"\\u00e9\\ud83d\\ude00\",\"e\":1e300}");
  }

  // Ini texts of the tests.
  seed("ini_fuzz", "sections", "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n\r\n[a]\r\nw=4\r\n");
  seed("ini_fuzz", "comments",
       "; written by hand\r\n[Video]\r\nWidth=320\r\n; the height\r\nHeight=480\r\nDepth=24\r\n\r\n"
       "[Quoted]\r\nq=\" padded \"\r\nr='x'\r\n");
  seed("ini_fuzz", "bom", "\xEF\xBB\xBF[A]\nk=v\r\n\r\n[B]\r\nx=1");

  // Command lines of the tests.
  seed("command_line_fuzz", "job",
       R"(prog job="C:\My Jobs\first.jbx" skypeInstance=2 restarted =7 ratio=0.5)");
  seed("command_line_fuzz", "quotes", R"(prog "a""b c" \\"x\" "" 'q' tail\)");

  // Robot replies.
  seed("rovio_report_fuzz", "report", "Cmd = nav\nresponses = 0|x = 12|flags = 6|battery = 127");
  seed("rovio_report_fuzz", "http",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nCmd = nav\nresponses = 0|x = -3|y = 4|"
       "theta = 0.5|charging = 80|privilege = 0|resolution = 2|wifi_ss = 233|ac_freq = 2\n");

  // Frames, with no cipher key (the fuzzer reads headers in the clear) and with the pipe key.
  TJvVigenereCipher plain;
  TJvVigenereCipher keyed;
  keyed.setKey(DEFAULT_PIPE_KEY);
  IPtr<IAssociativeArray> ready(new TSimpleResult_basic("Ready"));
  IPtr<IPipeMessageErrorObject> error(
      new TPipeMessageErrorObject("no such job", "INVALID_REQUEST", true));
  TApplicationIdentityRec identity;
  identity.processID = 4242;
  identity.applicationTemporaryID = "{5B1F0C2E-9D53-4E61-A1B8-2F6C0D7E8A91}";
  identity.exeFileName = "hubrion";
  identity.launchRequestID = "{RQ-1}";
  identity.commandLineArguments = {{"exeName", Variant("/opt/hubrion"), ""},
                                   {"restarted", Variant(""), ""}};
  const std::string identityText = encodeApplicationIdentity(identity);
  seed("message_kinds_fuzz", "identity", std::string(1, '\0') + identityText);

  auto frames = [&](TJvVigenereCipher* cipher) {
    IPtr<IAssociativeArray> package(new TCustomCommandPackage(std::string("runJob")));
    return std::vector<std::pair<std::string, std::string>>{
        {"simple_result", encodePipeMessage_simpleResult(cipher, "{RQ-7}", ready)},
        {"progress", encodePipeMessage_ProgNotifyMsgResult(cipher, "{RQ-8}", "50% done")},
        {"error", encodePipeMessage_error(cipher, error)},
        {"ccj_package", encodePipeMessage_ccjPackage("{RQ-9}", cipher, package)},
        {"identity_request", encodePipeMessage_applicationIdentityRequest(cipher)},
        {"id_only", encodePipeMessage_idOnly(cipher, "HEARTBEAT", "body", false)},
    };
  };
  std::string stream;
  for (const auto& [name, frame] : frames(&plain)) {
    seed("pipe_frame_fuzz", name, frame);
    seed("message_kinds_fuzz", name, std::string(1, '\1') + contentOf(frame));
    seed("pipe_accumulator_fuzz", name, std::string(1, '\0') + frame);
    stream += frame;
  }
  {
    // The identity as a server-is-ready body.
    IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
    header->setPipeMessageID(PIPE_MESSAGE_ID_SERVER_IS_READY);
    seed("message_kinds_fuzz", "server_is_ready",
         std::string(1, '\1') + contentOf(encodePipeMessage(&plain, header, identityText, false)));
  }
  // All frames in one stream: whole, and in chunks of 7, 40 and 1 bytes.
  seed("pipe_accumulator_fuzz", "stream_whole", std::string(1, '\0') + stream);
  seed("pipe_accumulator_fuzz", "stream_chunked", std::string("\x06\x07\x28\x01", 4) + stream);
  std::string keyedStream;
  for (const auto& [name, frame] : frames(&keyed)) keyedStream += frame;
  seed("pipe_accumulator_fuzz", "stream_keyed", std::string("\x05\x0d\xff", 3) + keyedStream);
  // Application streams (keyed, as the Skype link reads them): one stream whole; two streams
  // taking pieces of 7, 40 and 1 bytes in turn; four streams taking pieces of 255 bytes.
  seed("skype_app_stream_fuzz", "one_stream_whole", std::string(1, '\0') + keyedStream);
  seed("skype_app_stream_fuzz", "two_streams_pieces",
       std::string("\x0d\x07\x28\x01", 4) + keyedStream + keyedStream);
  seed("skype_app_stream_fuzz", "four_streams_255",
       std::string("\x07\xff", 2) + keyedStream + keyedStream + keyedStream + keyedStream);
  // HTTP and RTSP replies of the receive buffer's tests. First byte: bit 0 RTSP, bit 1 the peer
  // closes at the end, bits 2-5 the count of read lengths that follow.
  const std::string ok5 = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
  const std::string noLength = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html></html>";
  const std::string rtsp =
      "RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\nContent-Length: "
      "4\r\n\r\nv=0\n"
      "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 12345678\r\n\r\n";
  seed("http_reply_fuzz", "length", std::string(1, '\0') + ok5 + ok5);
  seed("http_reply_fuzz", "length_in_reads", std::string("\x0c\x07\x28\x01", 4) + ok5 + ok5);
  seed("http_reply_fuzz", "no_length_closed", "\x02" + noLength);
  seed("http_reply_fuzz", "no_body",
       std::string(1, '\0') + "HTTP/1.1 204 No Content\r\n\r\n" + ok5);
  seed("http_reply_fuzz", "negative",
       std::string(1, '\0') + "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n");
  seed("http_reply_fuzz", "huge",
       std::string(1, '\0') + "HTTP/1.1 200 OK\r\ncontent-length: 99999999999999999999\r\n\r\n");
  seed("http_reply_fuzz", "rtsp", "\x05\x0b" + rtsp);

  // The camera's multipart pictures. First byte: bit 0 strip, bit 1 the newest form, bits 2-5
  // the count of piece lengths; then the delimiter's length - 1, the delimiter, the piece
  // lengths, the maximum length / 256, the stream.
  const std::string partHead = "--myboundary\r\nContent-Type: image/jpeg\r\n\r\n";
  std::string pictures;
  for (int n = 1; n <= 4; ++n)
    pictures += partHead + "\xff\xd8" + std::string(size_t(20 + n), char('a' + n)) + "\xff\xd9";
  const std::string delimiterField = std::string(1, char(partHead.size() - 1)) + partHead;
  seed("message_accumulator_fuzz", "pictures_newest",
       "\x0b" + delimiterField + "\x50\x07\x40" + pictures + partHead);
  seed("message_accumulator_fuzz", "pictures_first",
       "\x04" + delimiterField + "\x0d\x40" + pictures.substr(partHead.size()) + partHead);
  seed("message_accumulator_fuzz", "wildcard",
       std::string("\x0a\x02<?>\x01\x03\x01") + "<a>x<b>y<cc>z<d>");
  // The web face's requests and WebSocket frames, as the page's browser sends them.
  const std::string pageGet =
      "GET /?token=0123456789abcdef0123456789abcdef HTTP/1.1\r\nHost: 127.0.0.1:40000\r\n\r\n";
  const std::string upgrade =
      "GET /ws?token=0123456789abcdef0123456789abcdef HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Upgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  seed("http_request_fuzz", "page", std::string(1, '\0') + pageGet);
  seed("http_request_fuzz", "upgrade_in_reads",
       std::string("\x03\x01\x07\x28", 4) + upgrade + "\x81\x80\x01\x02\x03\x04");
  seed("http_request_fuzz", "bad_version", std::string(1, '\0') + "GET / HTTP/2.0\r\n\r\n");
  const uint8_t mask[4] = {0x37, 0xFA, 0x21, 0x3D};
  using webui::WsOpcode;
  const std::string input = R"({"t":"input","id":7,"e":"mousedown","button":0,"x":5,"y":6})";
  seed("websocket_frame_fuzz", "input",
       std::string(1, '\0') + webui::webSocketFrame(WsOpcode::Text, input, mask));
  seed("websocket_frame_fuzz", "fragments_and_ping",
       std::string("\x04\x01\x05", 3) + std::string("\x01\x82\x37\xfa\x21\x3d", 6) + "\x43\x8e" +
           webui::webSocketFrame(WsOpcode::Ping, "p", mask) +
           std::string("\x80\x81\x37\xfa\x21\x3d\x58", 7) +
           webui::webSocketFrame(WsOpcode::Close, webui::webSocketClosePayload(1000), mask));
  seed("websocket_frame_fuzz", "server_side_picture",
       std::string(1, '\x01') + webui::webSocketFrame(WsOpcode::Binary, std::string(300, '\x80')));

  return 0;
}
