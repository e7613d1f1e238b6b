// The movie maker's decoder on camera pictures (ffmpeg's moving test picture as its JPEG encoder
// writes it, 4:2:0, the camera's 320x240, and 640x480), beside libjpeg-turbo decoding the same
// bytes to 32-bit BGRA rows with its defaults (the baseline). Each decode makes and frees its own
// pixel rows, on both sides.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench_run.h"
#include "moviemaker/jpeg_decoder.h"

namespace {

// The JPEG of one frame of the test source at the given size (made once per size).
const std::vector<uint8_t>& picture(int width, int height) {
  static std::vector<uint8_t> pictures[2];
  std::vector<uint8_t>& bytes = pictures[width > 320 ? 1 : 0];
  if (bytes.empty()) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("jpeg-decoder-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "camera.jpg").string();
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" +
                                std::to_string(width) + "x" + std::to_string(height) +
                                " -frames:v 1 -q:v 5 " + path;
    if (std::system(command.c_str()) != 0) std::abort();
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
  }
  return bytes;
}

void BM_DecodeJpegToDib(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = picture(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    TJpegDecodedImage* image = nullptr;
    if (decodeJpegToDib(jpeg.data(), jpeg.size(), image) != jdsDecoded) std::abort();
    benchmark::DoNotOptimize(image->pixels[0]);
    freeJpegImage(image);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(jpeg.size()));
}
BENCHMARK(BM_DecodeJpegToDib)->Args({320, 240})->Args({640, 480});

void BM_LibjpegTurboToBgra(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = picture(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    // Uninitialised, as the decoder's own rows are.
    std::unique_ptr<uint8_t[]> rows(new uint8_t[size_t(cinfo.output_width) * cinfo.output_height * 4]);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = rows.get() + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(rows[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(jpeg.size()));
}
BENCHMARK(BM_LibjpegTurboToBgra)->Args({320, 240})->Args({640, 480});

}  // namespace

HUB_BENCH_MAIN()
