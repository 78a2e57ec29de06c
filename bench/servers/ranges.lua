-- wrk script: GET requests for 64 KiB ranges at unaligned offsets of a 1 GiB file.
local size = 1073741824
local piece = 65536
math.randomseed(7)
request = function()
  local first = math.random(0, size - piece - 1)
  if first % 4096 == 0 then first = first + 1 end
  return wrk.format("GET", nil, { ["Range"] = "bytes=" .. first .. "-" .. (first + piece - 1) })
end
