#include "app/nfs/ListNFSFileViewController.h"

ListNFSFileViewController::ListNFSFileViewController(int) {}
