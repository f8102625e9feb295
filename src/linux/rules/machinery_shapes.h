// The shapes of the paths container runtimes and orchestrators mount their machinery at,
// wherever their state folder lives, as rows. A new runtime's shape is a row here.
#pragma once

#include <string_view>

// Container runtimes and orchestrators let their state move (Docker's data-root, kubelet's
// --root-dir, runtimes packaged as snaps), so their mounts are also known by the shape of
// their paths: these folder names in a row, anywhere in the mount point, and anything below.
// Besides literal names, a part may be one of these, which no folder name a user picks is.
inline constexpr std::string_view kAnyName = "\1";  // any one folder
inline constexpr std::string_view kLayerId = "\2";  // 32 or more hex digits, maybe with "-init"
inline constexpr std::string_view kPodUid = "\3";   // a UUID, as Kubernetes names pods

struct MachineryShape {
  std::string_view parts[4];  // the first is always a literal name
};

inline constexpr MachineryShape kMachineryShapes[] = {
    {{"overlay2", kLayerId, "merged"}},  // Docker's container roots
    {{"overlay", kLayerId, "merged"}},   // Podman's, CRI-O's and Buildah's
    {{"io.containerd.runtime.v2.task", kAnyName, kAnyName, "rootfs"}},  // namespace, ID
    {{"io.containerd.runtime.v1.linux", kAnyName, kAnyName, "rootfs"}},
    {{"kubelet", "pods", kPodUid}},                                 // pods' volumes
    {{"containers", kLayerId, "mounts", "shm"}},                    // Docker's container shm
    {{"overlay-containers", kLayerId, "userdata", "shm"}},          // Podman's and CRI-O's
    {{"io.containerd.grpc.v1.cri", "sandboxes", kAnyName, "shm"}},  // pods' sandbox shm
    // A pod's service account token, inside the pod: /var/run/secrets/... on today's nodes,
    // elsewhere (/tmp/secrets/...) on early ones.
    {{"secrets", "kubernetes.io", "serviceaccount"}},
};
