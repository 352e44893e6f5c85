// The frame codec: encoding an image download and receiving a frame byte by
// byte, with and without stuffed bytes.
#include "link/VanTrel.h"
#include "link/VanTrelState.h"

#include <benchmark/benchmark.h>

namespace {

std::vector<uint32_t> Download(uint32_t fill) {
  std::vector<uint32_t> w(8192 + 2, fill);
  w[0] = 0x02000000 + 8193;
  w[1] = 0;
  return w;
}

void BM_EncodeDownload(benchmark::State& state) {
  const std::vector<uint32_t> w = Download(state.range(0) ? 0xA6A7A6A7 : 0x12345678);
  for (auto _ : state) benchmark::DoNotOptimize(lnk::EncodeFrame(w));
  state.SetItemsProcessed(state.iterations() * 8192);
}
BENCHMARK(BM_EncodeDownload)->Arg(0)->Arg(1);

void BM_ReceiveFrame(benchmark::State& state) {
  // A data reply goes nowhere without a continuation: only the receiver runs.
  const std::vector<uint8_t> bytes =
      lnk::EncodeFrame(Download(state.range(0) ? 0xA6A7A6A7 : 0x12345678));
  lnk::TVanTrelState link;
  lnk::TVanTrelScope current{link};
  for (auto _ : state)
    for (uint8_t b : bytes) lnk::ReceiveByte(b);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReceiveFrame)->Arg(0)->Arg(1);

}  // namespace
