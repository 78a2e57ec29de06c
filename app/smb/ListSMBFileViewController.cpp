#include "app/smb/ListSMBFileViewController.h"

ListSMBFileViewController::ListSMBFileViewController(int) {}
