-- Writes a manifest of the data tree: one line per file with the engine's
-- name hash (the key under which named sets find it), its attribute flags,
-- its size and its path, and a checksum over all name hashes at the end.
-- Uses the script core's continue statement and its 32-bit bit operators.
--
--   cd <data root>
--   tarvik <examples>/manifest.lua "WriteManifest('manifest.txt')"

-- Flag bits of a manifest line.
local FLAG_READONLY = 1
local FLAG_LUA = 2
local FLAG_EMPTY = 4

-- h = 17, then h * 65599 xor each upper-cased character. A byte above 127 is
-- a negative char in the engine, so it is sign-extended first.
function NameHash(name)
   local h = 17
   local upper = string.upper(name)
   for i = 1, #upper do
      local c = string.byte(upper, i)
      if c > 127 then
         c = c - 256
      end
      -- The bit operators bind tighter than *, so the product needs brackets.
      h = (h * 65599) ^^ c
   end
   return h
end

-- The walk's rule for folders (FolderFilter), from the file beside this one.
dofile((string.match(debug.getinfo(1, "S").source, "^@(.*[/\\])") or "") .. "folder_filter.lua")
assert(FolderFilter, "folder_filter.lua was not found beside this script")

local function Walk(folder, entries, enters)
   local pattern = "*"
   if folder ~= "" then
      pattern = folder .. "/*"
   end
   local list = SearchDir(pattern)
   for i = 0, list:GetFileC() - 1 do
      local path = list:GetFileName(i)
      local name = string.match(path, "[^/\\]+$")
      -- IsSystem: a FIFO, device or socket, which is no data; opening a FIFO
      -- to measure it would wait for a writer for ever.
      if name == "." or name == ".." or list:IsHidden(i) or list:IsSystem(i) then
         continue
      end
      if list:IsDirectory(i) then
         if enters(list, i) then
            Walk(path, entries, enters)
         end
         continue
      end
      -- A link to a file is a file of its own name, listed even when the
      -- file it leads to is listed too.
      if string.lower(list:GetExtension(i)) == "log" then
         continue
      end
      local flags = 0
      if list:IsReadOnly(i) then
         flags = flags | FLAG_READONLY
      end
      local ext = string.lower(list:GetExtension(i))
      if ext == "lua" or ext == "ui" or ext == "ini" then
         flags = flags | FLAG_LUA
      end
      entries[#entries + 1] = { path = path, flags = flags }
   end
end

function WriteManifest(outName)
   local entries = {}
   Walk("", entries, FolderFilter())
   table.sort(entries, function(a, b) return a.path < b.path end)

   local out = io.open(outName, "w")
   if not out then
      error("unable to write " .. outName)
   end
   local checksum = 0
   local total = 0
   for _, entry in ipairs(entries) do
      local file = io.open(entry.path, "rb")
      local size = file:seek("end")
      file:close()
      local flags = entry.flags
      if size == 0 then
         flags = flags | FLAG_EMPTY
      end
      local hash = NameHash(entry.path)
      -- Rotate left by one, then mix in the hash; brackets again, since all
      -- bit operators share one priority and group from the left.
      checksum = ((checksum << 1) | (checksum >> 31)) ^^ hash
      total = total + size
      out:write(string.format("%08X %02X %10d %s\n", hash, flags & 0xFF, size, entry.path))
   end
   out:write(string.format("checksum %08X files %d bytes %s\n", checksum, #entries, FormatCommaNumber(total)))
   out:close()
   print("Manifest of ", #entries, " files (", FormatCommaNumber(total), " bytes) written to ", outName)
end
