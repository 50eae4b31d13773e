-- Packs each language of localization/ into its own archive, so a release
-- ships only the languages it needs.
--
--   cd <data root>
--   tarvik <examples>/pack_languages.lua "PackLanguages('out')"
--
-- writes out/english.pak, out/german.pak, ... with the entries named from
-- the data root (localization/german/strings.lua). The folder out must
-- exist: scripts cannot make folders. Each language folder is packed once:
-- a link to another folder of the tree (en -> english) is passed over, and
-- one that leads out of the tree is packed under the link's name the first
-- time a link leads to that folder. A link to a file is a file of its own
-- name; the language folders' own subfolders are not packed.

local function FileSize(path)
   local file = io.open(path, "rb")
   if not file then
      return 0
   end
   local size = file:seek("end")
   file:close()
   return size
end

-- Which folders are packed: each one once, known by its real path
-- (GetRealPath: every link resolved). A folder inside the data tree only
-- under its own name, one outside the first time a link leads there.
local function FolderFilter()
   local root = SearchDir("."):GetRealPath(0)
   if root == "" then
      error("unable to find the real path of the current folder")
   end
   local inside = root
   if string.sub(root, -1) ~= "/" then
      inside = root .. "/"
   end
   local seen = { [root] = true }
   return function(list, i)
      local real = list:GetRealPath(i)
      if real == "" or seen[real] then
         return false
      end
      if string.sub(real, 1, #inside) == inside and real ~= inside .. list:GetFileName(i) then
         return false
      end
      seen[real] = true
      return true
   end
end

local function PackLanguage(language, outFolder)
   local list = SearchDir("localization/" .. language .. "/*")
   local archive = CreateArchive()
   local count, bytes = 0, 0
   for i = 0, list:GetFileC() - 1 do
      -- Files only: not a folder, nor a FIFO, device or socket (IsSystem),
      -- which no archive holds and whose size could not be read.
      if not list:IsDirectory(i) and not list:IsHidden(i) and not list:IsSystem(i) then
         local path = list:GetFileName(i)
         if not archive:AddFile(path) then
            error("unable to add " .. path)
         end
         count = count + 1
         bytes = bytes + FileSize(path)
      end
   end
   if count == 0 then
      print("Skipped ", language, ": no files")
      return 0
   end
   local name = outFolder .. "/" .. language .. ".pak"
   if not archive:SaveArchive(name) then
      error("unable to save " .. name)
   end
   print("Packed ", language, ": ", count, " files, ", FormatCommaNumber(bytes), " bytes into ", name)
   return 1
end

function PackLanguages(outFolder)
   -- A missing folder would only show as a failed save of the first archive.
   local out = SearchDir(outFolder)
   if out:GetFileC() ~= 1 or not out:IsDirectory(0) then
      error("the output folder " .. outFolder .. " does not exist; make it first")
   end
   local enters = FolderFilter()
   local languages = SearchDir("localization/*")
   local packed = 0
   for i = 0, languages:GetFileC() - 1 do
      -- The folder's own name: GetBaseFileName would cut it at a dot.
      local language = string.match(languages:GetFileName(i), "[^/\\]+$")
      if languages:IsDirectory(i) and string.sub(language, 1, 1) ~= "." and enters(languages, i) then
         packed = packed + PackLanguage(language, outFolder)
      end
   end
   if packed == 0 then
      error("no language folders below localization/")
   end
end
