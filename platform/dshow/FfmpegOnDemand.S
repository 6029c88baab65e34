// Entries for the FFmpeg functions the program calls, loaded on first use (see FfmpegOnDemand.h).
// Each entry jumps through a slot of its own. A slot first points at the entry's resolver, which
// passes the slot and the function's name to TlxFfmpegResolve, keeping the caller's argument
// registers, and then jumps to the function found; from then on the slot holds the function itself.
// The entries are hidden: FFmpeg's libraries, once loaded, call each other directly, not through them.

    .text

// Saves the argument registers, resolves the slot in %r10 for the name in %r11, restores the
// registers and continues in the function as if the caller had called it.
    .p2align 4
    .type tlx_ffmpeg_resolve_common, @function
tlx_ffmpeg_resolve_common:
    push %rbp
    mov %rsp, %rbp
    sub $192, %rsp
    movdqu %xmm0, 0(%rsp)
    movdqu %xmm1, 16(%rsp)
    movdqu %xmm2, 32(%rsp)
    movdqu %xmm3, 48(%rsp)
    movdqu %xmm4, 64(%rsp)
    movdqu %xmm5, 80(%rsp)
    movdqu %xmm6, 96(%rsp)
    movdqu %xmm7, 112(%rsp)
    mov %rdi, 128(%rsp)
    mov %rsi, 136(%rsp)
    mov %rdx, 144(%rsp)
    mov %rcx, 152(%rsp)
    mov %r8, 160(%rsp)
    mov %r9, 168(%rsp)
    mov %rax, 176(%rsp)
    mov %r10, %rdi
    mov %r11, %rsi
    call TlxFfmpegResolve@PLT
    mov %rax, %r11
    movdqu 0(%rsp), %xmm0
    movdqu 16(%rsp), %xmm1
    movdqu 32(%rsp), %xmm2
    movdqu 48(%rsp), %xmm3
    movdqu 64(%rsp), %xmm4
    movdqu 80(%rsp), %xmm5
    movdqu 96(%rsp), %xmm6
    movdqu 112(%rsp), %xmm7
    mov 128(%rsp), %rdi
    mov 136(%rsp), %rsi
    mov 144(%rsp), %rdx
    mov 152(%rsp), %rcx
    mov 160(%rsp), %r8
    mov 168(%rsp), %r9
    mov 176(%rsp), %rax
    leave
    jmp *%r11
    .size tlx_ffmpeg_resolve_common, .-tlx_ffmpeg_resolve_common

.macro TLX_FFMPEG name
    .text
    .p2align 3
    .globl \name
    .hidden \name
    .type \name, @function
\name:
    jmp *.Lslot_\name(%rip)
.Lresolve_\name:
    lea .Lslot_\name(%rip), %r10
    lea .Lname_\name(%rip), %r11
    jmp tlx_ffmpeg_resolve_common
    .size \name, .-\name
    .data
    .p2align 3
.Lslot_\name:
    .quad .Lresolve_\name
    .section .rodata.str1.1, "aMS", @progbits, 1
.Lname_\name:
    .asciz "\name"
.endm

    TLX_FFMPEG av_audio_fifo_alloc
    TLX_FFMPEG av_audio_fifo_free
    TLX_FFMPEG av_audio_fifo_read
    TLX_FFMPEG av_audio_fifo_size
    TLX_FFMPEG av_audio_fifo_write
    TLX_FFMPEG av_buffer_alloc
    TLX_FFMPEG av_buffer_create
    TLX_FFMPEG av_buffer_pool_get
    TLX_FFMPEG av_buffer_pool_init
    TLX_FFMPEG av_buffer_pool_uninit
    TLX_FFMPEG av_buffer_ref
    TLX_FFMPEG av_channel_layout_copy
    TLX_FFMPEG av_channel_layout_default
    TLX_FFMPEG av_channel_layout_uninit
    TLX_FFMPEG av_codec_get_tag
    TLX_FFMPEG av_codec_is_decoder
    TLX_FFMPEG av_codec_iterate
    TLX_FFMPEG av_cpu_count
    TLX_FFMPEG av_d2q
    TLX_FFMPEG av_display_rotation_get
    TLX_FFMPEG av_force_cpu_flags
    TLX_FFMPEG av_frame_alloc
    TLX_FFMPEG av_frame_clone
    TLX_FFMPEG av_frame_free
    TLX_FFMPEG av_frame_get_buffer
    TLX_FFMPEG av_frame_is_writable
    TLX_FFMPEG av_frame_ref
    TLX_FFMPEG av_frame_unref
    TLX_FFMPEG av_free
    TLX_FFMPEG av_freep
    TLX_FFMPEG av_get_audio_frame_duration2
    TLX_FFMPEG av_get_bits_per_sample
    TLX_FFMPEG av_get_cpu_flags
    TLX_FFMPEG av_guess_frame_rate
    TLX_FFMPEG av_image_copy
    TLX_FFMPEG av_interleaved_write_frame
    TLX_FFMPEG av_log_get_level
    TLX_FFMPEG av_log_set_callback
    TLX_FFMPEG av_log_set_level
    TLX_FFMPEG av_malloc
    TLX_FFMPEG av_mallocz
    TLX_FFMPEG av_new_packet
    TLX_FFMPEG av_opt_set
    TLX_FFMPEG av_opt_set_double
    TLX_FFMPEG av_opt_set_int
    TLX_FFMPEG av_packet_alloc
    TLX_FFMPEG av_packet_clone
    TLX_FFMPEG av_packet_free
    TLX_FFMPEG av_packet_get_side_data
    TLX_FFMPEG av_packet_rescale_ts
    TLX_FFMPEG av_packet_unref
    TLX_FFMPEG av_parser_close
    TLX_FFMPEG av_parser_init
    TLX_FFMPEG av_parser_parse2
    TLX_FFMPEG av_pix_fmt_count_planes
    TLX_FFMPEG av_pix_fmt_desc_get
    TLX_FFMPEG av_probe_input_format3
    TLX_FFMPEG av_read_frame
    TLX_FFMPEG av_reduce
    TLX_FFMPEG av_rescale
    TLX_FFMPEG av_rescale_q
    TLX_FFMPEG av_samples_set_silence
    TLX_FFMPEG av_seek_frame
    TLX_FFMPEG av_stream_get_side_data
    TLX_FFMPEG av_version_info
    TLX_FFMPEG av_write_trailer
    TLX_FFMPEG avcodec_alloc_context3
    TLX_FFMPEG avcodec_dct_alloc
    TLX_FFMPEG avcodec_dct_init
    TLX_FFMPEG avcodec_descriptor_get
    TLX_FFMPEG avcodec_descriptor_next
    TLX_FFMPEG avcodec_find_decoder
    TLX_FFMPEG avcodec_find_encoder
    TLX_FFMPEG avcodec_flush_buffers
    TLX_FFMPEG avcodec_free_context
    TLX_FFMPEG avcodec_get_name
    TLX_FFMPEG avcodec_is_open
    TLX_FFMPEG avcodec_open2
    TLX_FFMPEG avcodec_parameters_alloc
    TLX_FFMPEG avcodec_parameters_free
    TLX_FFMPEG avcodec_parameters_from_context
    TLX_FFMPEG avcodec_parameters_to_context
    TLX_FFMPEG avcodec_receive_frame
    TLX_FFMPEG avcodec_receive_packet
    TLX_FFMPEG avcodec_send_frame
    TLX_FFMPEG avcodec_send_packet
    TLX_FFMPEG avcodec_version
    TLX_FFMPEG avformat_alloc_context
    TLX_FFMPEG avformat_alloc_output_context2
    TLX_FFMPEG avformat_close_input
    TLX_FFMPEG avformat_find_stream_info
    TLX_FFMPEG avformat_free_context
    TLX_FFMPEG avformat_get_riff_audio_tags
    TLX_FFMPEG avformat_get_riff_video_tags
    TLX_FFMPEG avformat_new_stream
    TLX_FFMPEG avformat_open_input
    TLX_FFMPEG avformat_write_header
    TLX_FFMPEG avio_alloc_context
    TLX_FFMPEG avio_close
    TLX_FFMPEG avio_context_free
    TLX_FFMPEG avio_feof
    TLX_FFMPEG avio_flush
    TLX_FFMPEG avio_open
    TLX_FFMPEG swr_alloc_set_opts2
    TLX_FFMPEG swr_convert
    TLX_FFMPEG swr_free
    TLX_FFMPEG swr_get_out_samples
    TLX_FFMPEG swr_init
    TLX_FFMPEG sws_alloc_context
    TLX_FFMPEG sws_freeContext
    TLX_FFMPEG sws_getCoefficients
    TLX_FFMPEG sws_getColorspaceDetails
    TLX_FFMPEG sws_getContext
    TLX_FFMPEG sws_init_context
    TLX_FFMPEG sws_scale
    TLX_FFMPEG sws_setColorspaceDetails

    .section .note.GNU-stack, "", @progbits
