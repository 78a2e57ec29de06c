#include "app/sftp/sftpListViewController.h"
