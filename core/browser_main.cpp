// The zambrik program in a web page (web/page.js runs it).

#include "core/run.h"
#include "platform/browser/host.h"

int main(int argc, char** argv) {
  zambrik::BrowserHost host(argc, argv);
  zambrik::RunProgram(host);
}
