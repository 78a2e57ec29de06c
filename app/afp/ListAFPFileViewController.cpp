#include "app/afp/ListAFPFileViewController.h"

ListAFPFileViewController::ListAFPFileViewController(int) {}
