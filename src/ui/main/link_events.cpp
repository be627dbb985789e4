/*
 * Each engine callback allocates one event and posts it to target_; Qt takes ownership and deletes
 * it after delivery.
 */
#include "ui/main/link_events.h"

#include <QCoreApplication>

namespace kvn {

void LinkEventPoster::post(int code, int flag) {
  QCoreApplication::postEvent(target_, new LinkResultEvent(code, flag));
}

void LinkEventPoster::portFailed(const PortOpenResult& result) {
  QCoreApplication::postEvent(target_, new PortFailedEvent(result));
}

}  // namespace kvn
