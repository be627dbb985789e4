/*
 * Registers the three receivers, starts the ticks and then the engine; Stop undoes this with the
 * ticks first.
 */
#include "kvnctl/session.h"

#include "kvnctl/failure.h"

namespace kvn::cli {

Session::Session(LinkState& state, EventQueue& events)
    : state_(state),
      mainWindow_(LinkEvent::Source::MainWindow, state, events),
      search_(LinkEvent::Source::Search, state, events),
      load_(LinkEvent::Source::Load, state, events),
      ticks_(state),
      engine_(state) {}

Session::~Session() { Stop(); }

void Session::Start() {
  state_.mainWnd.set(&mainWindow_);
  state_.searchWnd.set(&search_);
  state_.loadWnd.set(&load_);
  ticks_.Start();
  started_ = true;
  // started_ is set before this throw, so the destructor's Stop still stops the ticks and clears
  // the receivers.
  if (!engine_.Start()) throw CommandFailure(kExitNoAnswer, "cannot create the link thread");
}

void Session::Stop() {
  if (!started_) return;
  ticks_.Stop();
  engine_.Stop();
  state_.mainWnd.set(nullptr);
  state_.searchWnd.set(nullptr);
  state_.loadWnd.set(nullptr);
  started_ = false;
}

}  // namespace kvn::cli
