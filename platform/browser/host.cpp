#include "platform/browser/host.h"

#include <emscripten.h>

#include <cstdint>
#include <limits>

#include "platform/browser/command_line.h"
#include "platform/browser/keys.h"
#include "platform/browser/page_codes.h"
#include "platform/browser/page_renderer.h"

// The page's side of the host, in Module.page (web/page.js). The waits are
// asynchronous: Asyncify suspends the program until their promise settles.

// clang-format off
// Each change four numbers (RenderForPage).
EM_JS(void, page_draw, (const std::int32_t* changes, int count, int row,
                        int column), {
  Module.page.draw(HEAP32.subarray(changes >> 2, (changes >> 2) + count),
                   row, column);
});
EM_JS(int, page_key_count, (), { return Module.page.keyCount(); });
EM_JS(int, page_press_count, (), { return Module.page.pressCount(); });
// Takes the oldest key: its value and code as UTF-8 into the two buffers,
// the modifiers as the result; -1 when no key waits.
EM_JS(int, page_take_key, (char* key, int key_size, char* code,
                           int code_size), {
  const press = Module.page.takeKey();
  if (press === undefined) return -1;
  stringToUTF8(press.key, key, key_size);
  stringToUTF8(press.code, code, code_size);
  return press.modifiers;
});
EM_JS(void, page_discard_keys, (), { Module.page.discardKeys(); });
// Gives the page its question of every key press: whether the press gives
// the program a key (zambrik_page_gives_key), else the browser may have it.
// The press's value and code go through the two buffers.
EM_JS(void, page_attach, (char* key, char* code, int size), {
  Module.page.givesKey = (value, physical, modifiers) => {
    stringToUTF8(value, key, size);
    stringToUTF8(physical, code, size);
    return _zambrik_page_gives_key(modifiers) !== 0;
  };
});
// Settles when a key is pressed beyond `presses` pressed so far, or at
// `deadline` on the page's clock in milliseconds (Infinity: no limit);
// `purpose` is a PageWait.
EM_ASYNC_JS(void, page_wait_for_press, (int presses, double deadline,
                                        int purpose), {
  await Module.page.waitForPress(presses, deadline, purpose);
});
EM_JS(void, page_output, (const char* bytes, int size), {
  Module.page.output(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, page_end, (int status), { Module.page.end(status); });
// Never settles: the instance stays where it ended until the page drops it.
EM_ASYNC_JS(void, page_halt, (), { await new Promise(() => {}); });
// clang-format on

namespace zambrik {
namespace {

// The key's value and code fit these: the longest names are a few letters.
constexpr int kKeyTextSize = 64;

// A wait of the page for the next press beyond those pressed so far.
void WaitForPress(double deadline, PageWait purpose) {
  page_wait_for_press(page_press_count(), deadline, static_cast<int>(purpose));
}

// The key press that the page asks about (page_attach).
char asked_key[kKeyTextSize];
char asked_code[kKeyTextSize];

// A deadline of the page's clock that never comes.
constexpr double kNoPageDeadline = std::numeric_limits<double>::infinity();

// The page's clock in milliseconds at `time`, a point on Now's clock.
double PageMilliseconds(MonotonicTime time) {
  return static_cast<double>(time) /
         static_cast<double>(kNanosecondsPerMillisecond);
}

}  // namespace

// Called by the page, between the program's own steps.
extern "C" EMSCRIPTEN_KEEPALIVE int zambrik_page_gives_key(int modifiers) {
  return PcKeyOfPress(DomKeyPress{asked_key, asked_code,
                                  static_cast<std::uint32_t>(modifiers)})
                 .has_value()
             ? 1
             : 0;
}

BrowserHost::BrowserHost(int argc, char** argv)
    : command_tail_(CommandTailOfPageArguments(argc, argv)),
      environment_{CmdlineEntryOfPageArguments(argc, argv)} {
  page_attach(asked_key, asked_code, kKeyTextSize);
}

ScreenGeometry BrowserHost::ScreenSize() {
  return ScreenGeometry{kTextModeRows, kTextModeWidth,
                        ScreenPosition{kTextModeRows, 1}};
}

ScreenGeometry BrowserHost::StartScreen() {
  // The page's screen is blank at the start, its cursor at the top left.
  return ScreenGeometry{kTextModeRows, kTextModeWidth, ScreenPosition{1, 1}};
}

void BrowserHost::DrawScreen(const std::vector<ScreenChange>& changes,
                             ScreenPosition cursor) {
  const std::vector<std::int32_t> numbers = RenderForPage(changes);
  page_draw(numbers.data(), static_cast<int>(numbers.size()), cursor.row,
            cursor.column);
}

void BrowserHost::WriteOutput(std::string_view bytes) {
  page_output(bytes.data(), static_cast<int>(bytes.size()));
}

bool BrowserHost::ReadKey(PcKey* key) {
  char value[kKeyTextSize];
  char code[kKeyTextSize];
  for (;;) {
    const int modifiers =
        page_take_key(value, kKeyTextSize, code, kKeyTextSize);
    if (modifiers < 0) return false;
    const std::optional<PcKey> pc = PcKeyOfPress(
        DomKeyPress{value, code, static_cast<std::uint32_t>(modifiers)});
    // A press that gives no PC key (Shift alone) is no key to read.
    if (pc) {
      *key = *pc;
      return true;
    }
  }
}

void BrowserHost::WaitBrieflyForKey() {
  // Until the next press: the page has nothing else to give.
  if (page_key_count() == 0) WaitForPress(kNoPageDeadline, PageWait::kLine);
}

bool BrowserHost::WaitForKey() {
  while (page_key_count() == 0) WaitForPress(kNoPageDeadline, PageWait::kKey);
  return true;
}

void BrowserHost::WaitForNewKey(MonotonicTime deadline) {
  WaitForPress(
      deadline == kNoDeadline ? kNoPageDeadline : PageMilliseconds(deadline),
      PageWait::kTimed);
}

void BrowserHost::DiscardKeys() { page_discard_keys(); }

void BrowserHost::CarryOutEndProcess(int status) {
  files_.AbandonAll();
  page_end(status);
  // An exit of emscripten's would throw through the page's event loop; the
  // instance rather stops for good, and the page lets it go.
  page_halt();
}

}  // namespace zambrik
