#pragma once
#include "kit/ui/TableViewController.h"

// The home screen, the root of the navigation stack. Discovery code reaches its server sections
// through these update methods (via the application delegate). The sections, the local library
// and opening items come with the home screen itself.
class QuorivistaMovieTableViewController : public kit::TableViewController {
public:
    QuorivistaMovieTableViewController();

    void updateSMBServers();
    void updateSocketSMBServers();
    void updateUPnPServers();
    void updateFTPServers();
    void updateSocketFTPServer();
    void updateNFSServers();
    void updateAFPServers();

    std::string className() const override { return "QuorivistaMovieTableViewController"; }

private:
    void refresh();
};
