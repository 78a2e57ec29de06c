#include "app/upnp/ListUPNPFileViewController.h"

ListUPNPFileViewController::ListUPNPFileViewController(int) {}
