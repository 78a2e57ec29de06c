#include "app/ftp/listViewController.h"

listViewController::listViewController(std::string) {}
