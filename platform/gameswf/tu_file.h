#pragma once
// The player's file object. The host's file opener makes one per movie.

class tu_file {
public:
    enum { TU_FILE_NO_ERROR = 0, TU_FILE_OPEN_ERROR = 1, TU_FILE_READ_ERROR = 2 };

    // Opens a file on disk; get_error tells whether it worked.
    tu_file(const char* name, const char* mode);
    ~tu_file();
    tu_file(const tu_file&) = delete;
    tu_file& operator=(const tu_file&) = delete;

    int get_error() const { return m_error; }
    // Bytes read, at most count; 0 at the end or after an error.
    int read_bytes(void* dst, int count);
    int write_bytes(const void* src, int count);
    int get_position() const;
    void set_position(int position);
    // The file's length in bytes, -1 when it cannot be told.
    int get_size();
    bool get_eof();

private:
    void* m_data = nullptr;
    int m_error = TU_FILE_NO_ERROR;
};
