#pragma once

// The SMB download queue, one per process once made. The home screen only asks whether it
// exists and is downloading; the queue comes with the SMB client.
class DownloadViewController {
public:
    static bool sharedInstanceExist();
    static DownloadViewController* sharedInstance();
    bool isDownloading() const { return downloading; }
    void setIsDownloading(bool d) { downloading = d; }

private:
    bool downloading = false;
};
