// Everything of CKNotifyReceiver is inline; this file gives it its translation unit.
#include "simulation/CKNotifyReceiver.h"
