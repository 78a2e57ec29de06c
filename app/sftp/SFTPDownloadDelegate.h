#pragma once

// The SFTP download object: its flags tell an SSH session that a download is running and that
// directory reads must wait (the mutex flag). The download itself comes with the SFTP client.
class SFTPDownloadDelegate {
public:
    bool isDownloading() const { return downloading; }
    void setIsDownloading(bool d) { downloading = d; }
    bool isMutex() const { return mutex; }
    void setIsMutex(bool m) { mutex = m; }

private:
    bool downloading = false;
    bool mutex = false;
};
